#include "tools/render/system/OutputFile.h"

#include "tools/render/system/ChildProcess.h"
#include "tools/render/system/Interrupts.h"
#include "tools/render/system/StandardStreams.h"
#include "tools/render/system/WriteAll.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{
// As many as the kernel follows in one path.
constexpr int kMaxLinksFollowed = 40;
// The permissions of a new file before the umask, as cp and the shell give them.
constexpr mode_t kNewFileMode = 0666;

[[noreturn]] void fail(const std::string& cause = "")
{
    throw OutputFileError(std::string("cannot write: ") + std::strerror(errno) +
                          (cause.empty() ? "" : " (" + cause + ")"));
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
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    throw OutputFileError("cannot write: too many levels of symbolic links");
}

void closeIfOpen(int& descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

// The extended attributes of `from` given to `to`; false when one cannot be read or set.
bool copyAttributes(int from, int to)
{
    const ssize_t listSize = flistxattr(from, nullptr, 0);
    if (listSize < 0)
        return errno == ENOTSUP;
    std::vector<char> names(static_cast<std::size_t>(listSize));
    if (flistxattr(from, names.data(), names.size()) != listSize)
        return false;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1)
    {
        const char* attribute = &names[at];
        const ssize_t size = fgetxattr(from, attribute, nullptr, 0);
        std::vector<char> value(static_cast<std::size_t>(size > 0 ? size : 0));
        if (size < 0 || fgetxattr(from, attribute, value.data(), value.size()) != size ||
            fsetxattr(to, attribute, value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// Gives `to` the owner, group, mode and extended attributes of `from`, as cp and install keep
// them; false when any of them cannot be given.
bool takeOverMetadata(int from, const struct stat& status, int to)
{
    struct stat now = {};
    if (fstat(to, &now) != 0)
        return false;
    // A change of owner clears the set-user-ID bit: the mode comes after it.
    if ((now.st_uid != status.st_uid || now.st_gid != status.st_gid) &&
        fchown(to, status.st_uid, status.st_gid) != 0)
        return false;
    return fchmod(to, status.st_mode & 07777) == 0 && copyAttributes(from, to);
}

// A file mounted on its own (a bind mount), which no rename may replace; false when the system
// cannot tell.
bool mountedOnItsOwn(int folder, const std::string& name)
{
    struct statx file = {};
    struct statx folderStatus = {};
    return statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &file) == 0 &&
           statx(folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &folderStatus) == 0 &&
           (file.stx_mask & folderStatus.stx_mask & STATX_MNT_ID) != 0 &&
           file.stx_mnt_id != folderStatus.stx_mnt_id;
}

// A folder with the sticky bit lets only the owner of a file, or of the folder, rename over it.
bool stickyFolderForbidsRenaming(const struct stat& folder, const struct stat& file)
{
    const uid_t user = geteuid();
    return (folder.st_mode & S_ISVTX) != 0 && user != 0 && file.st_uid != user &&
           folder.st_uid != user;
}

bool unnamedFilesUnsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

bool folderRefusesNewFiles(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

std::string describedBytes(std::int64_t bytes)
{
    return std::to_string(bytes) + " bytes";
}

// Links the unnamed file `descriptor` into `folder` as `name`; false, with errno, when it
// cannot be linked. /proc's link to the descriptor needs no privilege; an empty path, which
// needs one, is for a system without /proc.
bool linkUnnamed(int descriptor, int folder, const std::string& name)
{
    const std::string procPath = "/proc/self/fd/" + std::to_string(descriptor);
    if (linkat(AT_FDCWD, procPath.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int procError = errno;
    if (linkat(descriptor, "", folder, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    errno = procError;
    return false;
}

// A name in the folder for a moment, or for a render where the file system has no unnamed
// files: short, whatever the length of the target's name.
std::string temporaryName(int attempt)
{
    return ".quelbor-render-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
}
} // namespace

OutputFile::OutputFile(const NamedFile& target)
{
    if (target.standardStream)
    {
        openStandardOutput();
        return;
    }
    const std::string file = followLinks(target.path);
    struct stat status = {};
    if (stat(file.c_str(), &status) != 0 || S_ISREG(status.st_mode))
        openRegular(file);
    else if (S_ISDIR(status.st_mode))
        throw OutputFileError("cannot write: it is a directory");
    else
        openDirectly(file);
}

OutputFile::~OutputFile()
{
    if (!namedTemporary.empty())
        unlinkat(folder, namedTemporary.c_str(), 0);
    removeOnInterrupt(nullptr);
    if (!outsideTemporary)
        closeIfOpen(fileDescriptor);
    closeIfOpen(existing);
    closeIfOpen(folder);
}

void OutputFile::openStandardOutput()
{
    if (standardStreamWasClosed(STDOUT_FILENO))
    {
        errno = EBADF;
        fail("standard output is closed");
    }
    fileDescriptor = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (fileDescriptor < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        fail();
}

void OutputFile::openDirectly(const std::string& file)
{
    fileDescriptor = open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fileDescriptor < 0)
        fail();
}

void OutputFile::openRegular(const std::string& file)
{
    const std::filesystem::path path(file);
    folderName = path.parent_path().empty() ? "." : path.parent_path().string();
    name = path.filename().string();
    folder = open(folderName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 && errno == ENOENT)
        throw OutputFileError("cannot write: there is no folder " + folderName);
    if (folder < 0)
        fail("the folder " + folderName);
    struct stat status = {};
    if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        openExisting(status);
    else
    {
        way = Way::New;
        openUnnamed();
    }
}

void OutputFile::openExisting(const struct stat& status)
{
    existing = openat(folder, name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (existing < 0 && errno == EACCES)
        fail((status.st_mode & 0222) == 0 ? "the file is write-protected"
                                          : "the file may not be written");
    if (existing < 0)
        fail();
    struct stat folderStatus = {};
    if (fstat(folder, &folderStatus) != 0)
        fail("the folder " + folderName);
    way = Way::Replacing;
    if (status.st_nlink > 1 || status.st_dev != folderStatus.st_dev ||
        mountedOnItsOwn(folder, name) || stickyFolderForbidsRenaming(folderStatus, status))
    {
        writeThroughExisting();
        return;
    }
    openUnnamed();
    if (way == Way::Replacing && !takeOverMetadata(existing, status, fileDescriptor))
        way = Way::WritingThrough; // the render still goes into the unnamed file
}

void OutputFile::openUnnamed()
{
    fileDescriptor = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
    if (fileDescriptor >= 0)
        return;
    if (way == Way::Replacing && folderRefusesNewFiles(errno))
    {
        writeThroughExisting();
        return;
    }
    if (!unnamedFilesUnsupported(errno))
        fail(folderRefusesNewFiles(errno) ? "the folder " + folderName + " takes no new file" : "");
    const InterruptsHeld held;
    for (int attempt = 0; fileDescriptor < 0; ++attempt)
    {
        namedTemporary = temporaryName(attempt);
        fileDescriptor = openat(folder, namedTemporary.c_str(),
                                O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, kNewFileMode);
        if (fileDescriptor < 0 && errno != EEXIST)
        {
            namedTemporary.clear();
            if (way == Way::Replacing && folderRefusesNewFiles(errno))
            {
                writeThroughExisting();
                return;
            }
            fail();
        }
    }
    temporaryPath = folderName + "/" + namedTemporary;
    removeOnInterrupt(temporaryPath.c_str());
}

void OutputFile::writeThroughExisting()
{
    way = Way::WritingThrough;
    fileDescriptor = openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fileDescriptor >= 0)
        return;
    try
    {
        outsideTemporary = std::make_unique<AnonymousFile>();
    }
    catch (const std::runtime_error& error)
    {
        throw OutputFileError(std::string("cannot write: ") + error.what());
    }
    fileDescriptor = outsideTemporary->descriptor();
}

void OutputFile::reserve(std::int64_t bytes)
{
    if (way == Way::Directly)
        return;
    const bool reserved = fallocate(fileDescriptor, FALLOC_FL_KEEP_SIZE, 0, bytes) == 0 ||
                          errno == EOPNOTSUPP || errno == ENOSYS;
    if (!reserved && errno == ENOSPC)
        fail("the render needs " + describedBytes(bytes) +
             (way == Way::Replacing ? " beside the file it replaces" : ""));
    if (!reserved)
        fail();
    if (way == Way::WritingThrough && fallocate(existing, FALLOC_FL_KEEP_SIZE, 0, bytes) != 0 &&
        errno == ENOSPC)
        fail("the render needs " + describedBytes(bytes));
}

void OutputFile::commit()
{
    endForkedCopy();
    switch (way)
    {
    case Way::Directly:
        break;
    case Way::New:
    case Way::Replacing:
        if (fsync(fileDescriptor) != 0)
            fail();
        linkIntoPlace();
        break;
    case Way::WritingThrough:
        copyIntoTarget();
        break;
    }
    const int closing = fileDescriptor;
    fileDescriptor = -1;
    if (!outsideTemporary && close(closing) != 0)
        fail();
    removeOnInterrupt(nullptr);
}

void OutputFile::linkIntoPlace()
{
    // No interrupt may come between the link and the rename, which would leave the link.
    const InterruptsHeld held;
    // A new name is linked at once, unless a file of that name came meanwhile: it is then
    // replaced as any other, under a name of a moment.
    const bool linked =
        namedTemporary.empty() && way == Way::New && linkUnnamed(fileDescriptor, folder, name);
    for (int attempt = 0; !linked && namedTemporary.empty(); ++attempt)
    {
        const std::string candidate = temporaryName(attempt);
        if (linkUnnamed(fileDescriptor, folder, candidate))
            namedTemporary = candidate;
        else if (errno != EEXIST)
            fail();
    }
    if (!linked && renameat(folder, namedTemporary.c_str(), folder, name.c_str()) != 0)
    {
        // A mount on the file that came unseen: the render is complete, so it is written
        // through. The destructor removes the temporary name.
        if (errno != EBUSY || existing < 0)
            fail();
        copyIntoTarget();
        return;
    }
    namedTemporary.clear();
    // The new name reaches the disk too; a folder that cannot be flushed has it anyway.
    const int folderForSync = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderForSync >= 0)
    {
        fsync(folderForSync);
        close(folderForSync);
    }
}

void OutputFile::copyIntoTarget()
{
    if (lseek(fileDescriptor, 0, SEEK_SET) != 0)
        fail();
    char piece[1 << 16];
    off_t copied = 0;
    for (;;)
    {
        const ssize_t got = read(fileDescriptor, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail();
        if (got == 0)
            break;
        const auto count = static_cast<std::size_t>(got);
        if (lseek(existing, copied, SEEK_SET) != copied ||
            writeAll(existing, piece, count) != count)
            fail();
        copied += got;
    }
    if (ftruncate(existing, copied) != 0 || fsync(existing) != 0)
        fail();
}
