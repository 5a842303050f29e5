// The file a render ends in, opened as cp or sox would open it, never replacing what it was not
// asked to write, and never leaving a file that is not complete:
// - "-" is standard output, which the output then holds alone: from its opening on, anything
//   else the process writes to standard output (a plug-in's text) goes to standard error;
// - a device or a FIFO is written directly, as it is (nothing there can be rolled back: a
//   failed render leaves there what it wrote); other files that are not regular (a socket)
//   cannot be opened, and are left as they are;
// - a regular file or a new name, reached through any symbolic links (which stay as they are),
//   is written into a file without a name in the file's folder, held by descriptor from the
//   start (a folder moved meanwhile takes the file with it). The file is flushed to the disk
//   and given its name only when complete, so however the render ends, even by SIGKILL or a
//   crash of the machine, the old file or the whole new one is there, and no other file.
//   A file replaced keeps its owner, group, mode and extended attributes;
// - an existing file that cannot be replaced that way (other hard links, a read-only or sticky
//   folder, a file mounted on its own, an owner or attributes the new file cannot take) is
//   written through, as cp writes, once the render is complete and only then;
// - an existing file that its user may not write (write-protected) is refused, as cp refuses.
// Where the file system has no unnamed files, the render goes under a temporary name in the
// folder, which the interrupts remove (Interrupts.h).
#pragma once

#include "tools/render/system/AnonymousFile.h"
#include "tools/render/system/StandardStreams.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

// A file that cannot be written: what went wrong, without the file's name.
class OutputFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class OutputFile
{
public:
    // Opens the target and what the render goes into. Throws OutputFileError when the target is
    // a directory, a write-protected or unreadable file, cannot be opened, or its folder is
    // missing or can take neither a new file nor a replacement. One OutputFile at a time.
    explicit OutputFile(const NamedFile& target);
    // Leaves the target as it was unless commit() came first.
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Open for writing until commit().
    int descriptor() const { return fileDescriptor; }

    // Sets aside room for a file of `bytes` bytes on its file system, so that a render that
    // cannot fit fails before it starts (beside the file it replaces, where it replaces one).
    // Throws OutputFileError when there is not that much room; a file system that cannot set
    // room aside is not asked.
    void reserve(std::int64_t bytes);

    // Makes the file written the target: flushed to the disk, then given the target's name or
    // copied into it. Throws OutputFileError when any step fails; the target is then as it was,
    // unless the failure came while writing through it. A copy of the render's child that a
    // plug-in forked ends here instead (ChildProcess.h).
    void commit();

private:
    enum class Way
    {
        Directly,       // the target itself is written
        New,            // an unnamed file, given the target's name
        Replacing,      // an unnamed file, put in place of the target
        WritingThrough, // a temporary file, copied into the target when complete
    };

    void openStandardOutput();
    void openDirectly(const std::string& file);
    void openRegular(const std::string& file);
    void openExisting(const struct stat& status);
    void openUnnamed();
    void writeThroughExisting();
    void linkIntoPlace();
    void copyIntoTarget();

    Way way = Way::Directly;
    int fileDescriptor = -1;
    int folder = -1;   // the target's folder, held from the start
    int existing = -1; // the target as it was, open for writing, when it exists
    std::string folderName;
    std::string name; // the target's name in its folder
    // Where the file system has no unnamed files: the file's temporary name in the folder.
    std::string namedTemporary;
    std::string temporaryPath;                       // the same, as the interrupts remove it
    std::unique_ptr<AnonymousFile> outsideTemporary; // written through from another folder
};
