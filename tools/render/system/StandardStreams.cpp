/*
 * Fills closed standard descriptors with /dev/null and remembers which they were, turns
 * command-line paths into NamedFile values, and tells whether an output is a given file. The
 * comparisons look at device and inode, taking a standard stream by its descriptor and anything
 * else by its path.
 */
#include "tools/render/system/StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kStandardStream = "-";
// Kept because a descriptor opened on /dev/null no longer shows that it was closed.
bool closedAtStart[3] = {false, false, false};

// Follows symbolic links; false when there is no such file.
bool statusOf(const NamedFile& file, int standardDescriptor, struct stat& status)
{
    if (file.standardStream)
        return fstat(standardDescriptor, &status) == 0;
    return stat(file.path.c_str(), &status) == 0;
}

NamedFile named(const std::string& path, const char* standardName)
{
    const bool standardStream = path == kStandardStream;
    return NamedFile{path, standardStream ? standardName : path, standardStream};
}

// Same device and inode mean the same file, so one type check is enough. A terminal or /dev/null
// may be both input and output.
bool sameRegularFile(const struct stat& file, const struct stat& other)
{
    return S_ISREG(file.st_mode) && file.st_dev == other.st_dev && file.st_ino == other.st_ino;
}
} // namespace

void openClosedStandardStreams()
{
    // Upwards, so that every lower descriptor is already open and open() must return this one.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor)
    {
        if (fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF)
            continue;
        closedAtStart[descriptor] = true;
        // The lowest free descriptor: this one.
        const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened != descriptor)
            _exit(127); // no safe way on: a file opened later would take the descriptor
    }
}

bool standardStreamWasClosed(int descriptor)
{
    return descriptor >= STDIN_FILENO && descriptor <= STDERR_FILENO && closedAtStart[descriptor];
}

NamedFile namedInput(const std::string& path)
{
    return named(path, "standard input");
}

NamedFile namedOutput(const std::string& path)
{
    return named(path, "standard output");
}

// Must run before an OutputFile takes over standard output, which points that descriptor at
// standard error. An output that does not exist yet gives false.
bool outputIsInput(const NamedFile& input, const NamedFile& output)
{
    struct stat in = {};
    struct stat out = {};
    return statusOf(input, STDIN_FILENO, in) && statusOf(output, STDOUT_FILENO, out) &&
           sameRegularFile(in, out);
}

bool outputIsFile(const NamedFile& output, const std::string& path)
{
    struct stat out = {};
    struct stat file = {};
    return statusOf(output, STDOUT_FILENO, out) && stat(path.c_str(), &file) == 0 &&
           sameRegularFile(file, out);
}
