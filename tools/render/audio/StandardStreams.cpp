/*
 * Tells "-" from ordinary paths for the render's input and output, names both for messages, and
 * finds out from their file status whether they are one file.
 */
#include "tools/render/audio/StandardStreams.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kStandardStream = "-";

// Follows symbolic links; false when there is no such file.
bool statusOf(const std::string& path, int standardDescriptor, struct stat& status)
{
    if (isStandardStream(path))
        return fstat(standardDescriptor, &status) == 0;
    return stat(path.c_str(), &status) == 0;
}
} // namespace

bool isStandardStream(const std::string& path)
{
    return path == kStandardStream;
}

std::string inputName(const std::string& path)
{
    return isStandardStream(path) ? "standard input" : path;
}

std::string outputName(const std::string& path)
{
    return isStandardStream(path) ? "standard output" : path;
}

bool outputIsInput(const std::string& input, const std::string& output)
{
    struct stat in = {};
    struct stat out = {};
    // An output that does not exist yet has no status and so cannot be the input. Only regular
    // files count: one terminal on both sides is no conflict.
    return statusOf(input, STDIN_FILENO, in) && statusOf(output, STDOUT_FILENO, out) &&
           S_ISREG(in.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}
