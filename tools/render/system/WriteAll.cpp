/*
 * Writes a whole buffer, resuming after short writes and EINTR; endForkedCopy() runs before the
 * first byte.
 */
#include "tools/render/system/WriteAll.h"

#include "tools/render/system/ChildProcess.h"

#include <cerrno>
#include <unistd.h>

std::size_t writeAll(int descriptor, const void* bytes, std::size_t count)
{
    endForkedCopy();
    const auto* next = static_cast<const unsigned char*>(bytes);
    std::size_t done = 0;
    while (done < count)
    {
        const ssize_t written = ::write(descriptor, next + done, count - done);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that returns 0 also ends the loop, which could otherwise spin forever.
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    return done;
}
