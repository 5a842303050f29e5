// The file a render ends in, written under a temporary name beside its target and given the
// target's name only when complete: a failed or interrupted render leaves no file behind, and an
// older file of that name stays untouched until then.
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
    // Creates the temporary file, empty, with the permissions of any new file. Throws
    // OutputFileError when the target is a directory or its folder cannot take a new file.
    // Until commit() or destruction, SIGINT, SIGHUP and SIGTERM remove the temporary file, then
    // end the program as they would have; one OutputFile at a time.
    explicit OutputFile(const std::string& target);
    // Removes the temporary file unless commit() came first.
    ~OutputFile();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The temporary file's descriptor, open for writing until commit().
    int descriptor() const { return fileDescriptor; }

    // Closes the temporary file and gives it the target's name; throws OutputFileError when
    // either fails.
    void commit();

private:
    std::string target;
    std::string temporary;
    int fileDescriptor = -1;
    bool committed = false;
};
