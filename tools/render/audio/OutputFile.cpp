/*
 * Writes to standard output or a device directly, and otherwise to a temporary file that takes the
 * target's name at commit(). The constructor picks the way from the target's name and from its
 * status once the links are followed. The direct ways leave `temporary` empty, which is how
 * commit() and the destructor know that there is nothing to rename or remove. The temporary name
 * is also registered for interrupts, and withdrawn when the file is committed or destroyed.
 */
#include "tools/render/audio/OutputFile.h"

#include "tools/render/audio/Interrupts.h"
#include "tools/render/audio/StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// As many as the kernel follows in one path.
constexpr int kMaxLinksFollowed = 40;

[[noreturn]] void failWithErrno()
{
    throw OutputFileError(std::string("cannot write: ") + std::strerror(errno));
}

// The file that a path names once its symbolic links are followed, the last one included when
// it dangles: writing there leaves the links as they are.
std::string followLinks(std::filesystem::path path)
{
    for (int followed = 0; followed < kMaxLinksFollowed; ++followed)
    {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error))
            return path.string();
        const std::filesystem::path link = std::filesystem::read_symlink(path, error);
        if (error)
            throw OutputFileError("cannot write: " + error.message());
        // A relative link counts from the folder that holds it: /a/b linking to ../c becomes
        // /a/../c.
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    throw OutputFileError("cannot write: too many levels of symbolic links");
}

std::string folderOf(const std::string& file)
{
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    return folder.empty() ? "." : folder.string();
}

// mkstemp makes its file private; the finished file gets the permissions of the file it
// replaces, or those of any new file.
void givePermissions(int descriptor, const std::string& replaced)
{
    struct stat status = {};
    if (stat(replaced.c_str(), &status) == 0)
    {
        fchmod(descriptor, status.st_mode & 07777);
        return;
    }
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives a
    // new file 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
}
} // namespace

OutputFile::OutputFile(const std::string& target)
{
    if (isStandardStream(target))
    {
        fileDescriptor = STDOUT_FILENO;
        return;
    }
    const std::string file = followLinks(target);
    struct stat status = {};
    if (stat(file.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        createTemporary(file);
    else if (S_ISDIR(status.st_mode))
        throw OutputFileError("cannot write: it is a directory");
    else
        openDirectly(file);
}

OutputFile::~OutputFile()
{
    closeDescriptor();
    if (!temporary.empty() && !committed)
        std::remove(temporary.c_str());
    removeOnInterrupt(nullptr);
}

void OutputFile::commit()
{
    // Closing comes before renaming, so that an error reported on close leaves the older file in
    // place. The throw leaves `committed` false, and the destructor then removes the temporary
    // file.
    if (!closeDescriptor() ||
        (!temporary.empty() && std::rename(temporary.c_str(), replaced.c_str()) != 0))
        failWithErrno();
    committed = true;
    removeOnInterrupt(nullptr);
}

void OutputFile::openDirectly(const std::string& file)
{
    fileDescriptor = open(file.c_str(), O_WRONLY | O_CLOEXEC);
    if (fileDescriptor < 0)
        failWithErrno();
}

void OutputFile::createTemporary(const std::string& file)
{
    const InterruptsHeld held;
    replaced = file;
    // In the folder of the target, since a rename cannot cross file systems. mkstemp fills in the
    // six X in place.
    temporary = file + ".tmp-XXXXXX";
    fileDescriptor = mkstemp(temporary.data());
    if (fileDescriptor < 0)
    {
        temporary.clear();
        if (errno == ENOENT)
            throw OutputFileError("cannot write: there is no folder " + folderOf(file));
        failWithErrno();
    }
    givePermissions(fileDescriptor, file);
    removeOnInterrupt(temporary.c_str());
}

bool OutputFile::closeDescriptor()
{
    const bool closed =
        fileDescriptor < 0 || fileDescriptor == STDOUT_FILENO || ::close(fileDescriptor) == 0;
    // Makes a second call do nothing, as when the destructor runs after commit().
    fileDescriptor = -1;
    return closed;
}
