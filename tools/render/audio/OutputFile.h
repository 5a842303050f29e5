// The file a render ends in, opened as cp or sox would open it, never replacing what it was not
// asked to write:
// - "-" is standard output, written directly;
// - a device or a FIFO is written directly, as it is (nothing there can be rolled back: a
//   failed render leaves there what it wrote); other files that are not regular (a socket)
//   cannot be opened, and are left as they are;
// - a regular file or a new name, reached through any symbolic links (which stay as they are),
//   is written under a temporary name in the folder of the file and given the file's name only
//   when complete: a failed or interrupted render leaves no file behind, and an older file of
//   that name untouched. A file replaced keeps its permissions.
#pragma once

#include <stdexcept>
#include <string>

// A file that cannot be written: what went wrong, without the file's name.
class OutputFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class OutputFile
{
public:
    // Opens the target, or creates its temporary file. Throws OutputFileError when the target is
    // a directory, cannot be opened, or its folder is missing or cannot take a new file. Until
    // commit() or destruction, an interrupt removes the temporary file (Interrupts.h); one
    // OutputFile at a time.
    explicit OutputFile(const std::string& target);
    // Removes the temporary file unless commit() came first.
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Open for writing until commit().
    int descriptor() const { return fileDescriptor; }

    // Closes the file and, when written under a temporary name, gives it the target's name;
    // throws OutputFileError when either fails.
    void commit();

private:
    void openDirectly(const std::string& file);
    void createTemporary(const std::string& file);
    // Standard output stays open. False, with errno set, when closing the file failed.
    bool closeDescriptor();

    std::string replaced;  // the file the temporary file becomes; empty when written directly
    std::string temporary; // empty when written directly
    int fileDescriptor = -1;
    bool committed = false;
};
