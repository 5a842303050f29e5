// Preloaded into the tool (LD_PRELOAD), it writes the name of each call that flushes a file to
// the disk or gives a file a name (fsync, fdatasync, link, linkat, rename, renameat, renameat2)
// to the file QUELBOR_FILE_CALL_LOG names, one line each, then makes the call: the log shows in
// which order the tool's output reaches the disk and its folder.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
void note(const char* name)
{
    const int saved = errno;
    if (const char* path = std::getenv("QUELBOR_FILE_CALL_LOG"))
    {
        const int log = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (log >= 0)
        {
            const std::size_t length = std::strlen(name);
            char line[32];
            std::memcpy(line, name, length);
            line[length] = '\n';
            static_cast<void>(write(log, line, length + 1));
            close(log);
        }
    }
    errno = saved;
}

template <typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
} // namespace

#define FILE_CALL extern "C" __attribute__((visibility("default")))

FILE_CALL int fsync(int descriptor)
{
    note("fsync");
    return next<int (*)(int)>("fsync")(descriptor);
}

FILE_CALL int fdatasync(int descriptor)
{
    note("fdatasync");
    return next<int (*)(int)>("fdatasync")(descriptor);
}

FILE_CALL int link(const char* from, const char* to)
{
    note("link");
    return next<int (*)(const char*, const char*)>("link")(from, to);
}

FILE_CALL int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    note("linkat");
    return next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromFolder, from,
                                                                            toFolder, to, flags);
}

FILE_CALL int rename(const char* from, const char* to)
{
    note("rename");
    return next<int (*)(const char*, const char*)>("rename")(from, to);
}

FILE_CALL int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    note("renameat");
    return next<int (*)(int, const char*, int, const char*)>("renameat")(fromFolder, from, toFolder,
                                                                         to);
}

FILE_CALL int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                        unsigned int flags)
{
    note("renameat2");
    return next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2")(
        fromFolder, from, toFolder, to, flags);
}
