#include "tools/render/OutputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
[[noreturn]] void failWithErrno()
{
    throw OutputFileError(std::string("cannot write: ") + std::strerror(errno));
}

// mkstemp makes its file private; the finished file gets the permissions of any new file.
void giveUsualPermissions(int descriptor)
{
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
}
} // namespace

OutputFile::OutputFile(const std::string& target) : target(target)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(target, ignored))
        throw OutputFileError("cannot write: it is a directory");
    std::string name = target + ".tmp-XXXXXX";
    fileDescriptor = mkstemp(name.data());
    if (fileDescriptor < 0)
        failWithErrno();
    temporary = name;
    giveUsualPermissions(fileDescriptor);
}

OutputFile::~OutputFile()
{
    if (fileDescriptor >= 0)
        ::close(fileDescriptor);
    if (!committed)
        std::remove(temporary.c_str());
}

void OutputFile::commit()
{
    const int closed = ::close(fileDescriptor);
    fileDescriptor = -1;
    if (closed != 0 || std::rename(temporary.c_str(), target.c_str()) != 0)
        failWithErrno();
    committed = true;
}
