// A temporary file without a name: removed from its folder as soon as it is made, so that it
// is gone when its last descriptor closes, however the program ends.
#pragma once

#include <cstddef>
#include <string>

class AnonymousFile
{
public:
    // In the temporary folder (TMPDIR, else /tmp); throws std::runtime_error when none can be
    // made there.
    AnonymousFile();
    ~AnonymousFile();

    AnonymousFile(AnonymousFile&& other) noexcept;
    AnonymousFile& operator=(AnonymousFile&& other) noexcept;
    AnonymousFile(const AnonymousFile&) = delete;
    AnonymousFile& operator=(const AnonymousFile&) = delete;

    int descriptor() const { return fileDescriptor; }

    // Appends all of `bytes`; throws std::runtime_error, naming the folder and the cause, when the
    // file cannot take them.
    void write(const void* bytes, std::size_t count);
    // Reads up to `count` bytes from where the last read ended; fewer only at the end.
    std::size_t read(void* bytes, std::size_t count);
    // The next read starts from the beginning.
    void rewind();
    // From the beginning to the end.
    std::string contents();

private:
    int fileDescriptor = -1;
    std::string folder;
};
