/*
 * Keeps scratch data in a file reachable only through its descriptor, which the object owns and
 * closes. Writing and reading move one shared offset, so what was written is read back only after
 * rewind, which contents calls itself. The folder is kept just to begin error messages.
 */
#include "tools/render/system/AnonymousFile.h"

#include "tools/render/system/WriteAll.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace
{
std::runtime_error failure(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}
} // namespace

AnonymousFile::AnonymousFile()
{
    // With an error code the lookup does not throw, so the fallback below is reached.
    std::error_code noFolder;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(noFolder);
    if (noFolder)
        temporary = "/tmp";
    folder = temporary.string();
    // mkstemp fills in the X's in place, so name then holds the path to unlink.
    std::string name = (temporary / "quelbor-render-XXXXXX").string();
    fileDescriptor = mkstemp(name.data());
    if (fileDescriptor < 0)
        throw failure(folder + ": cannot make a temporary file");
    unlink(name.c_str());
}

AnonymousFile::~AnonymousFile()
{
    if (fileDescriptor >= 0)
        close(fileDescriptor);
}

// The -1 left behind keeps the source's destructor from closing the descriptor now owned here.
AnonymousFile::AnonymousFile(AnonymousFile&& other) noexcept
    : fileDescriptor(std::exchange(other.fileDescriptor, -1)), folder(std::move(other.folder))
{
}

AnonymousFile& AnonymousFile::operator=(AnonymousFile&& other) noexcept
{
    // The old descriptor passes to other, whose destructor closes it.
    std::swap(fileDescriptor, other.fileDescriptor);
    std::swap(folder, other.folder);
    return *this;
}

void AnonymousFile::write(const void* bytes, std::size_t count)
{
    if (writeAll(fileDescriptor, bytes, count) != count)
        throw failure(folder + ": cannot write a temporary file");
}

std::size_t AnonymousFile::read(void* bytes, std::size_t count)
{
    char* next = static_cast<char*>(bytes);
    std::size_t done = 0;
    while (done < count)
    {
        const ssize_t got = ::read(fileDescriptor, next + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw failure(folder + ": cannot read a temporary file");
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void AnonymousFile::rewind()
{
    lseek(fileDescriptor, 0, SEEK_SET);
}

std::string AnonymousFile::contents()
{
    rewind();
    std::string text;
    char piece[4096];
    // 5000 bytes arrive as 4096, then 904; the next read returns 0 and ends the loop.
    while (const std::size_t got = read(piece, sizeof piece))
        text.append(piece, got);
    return text;
}
