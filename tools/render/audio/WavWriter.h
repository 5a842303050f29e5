// Writes the render to a WAV file as it is made, into an OutputFile: the header first
// (WavHeader.h), then the samples, encoded by libsndfile, so that the file streams to a pipe.
#pragma once

#include "tools/render/audio/OutputFile.h"
#include "tools/render/audio/WavHeader.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE; // as <sndfile.h> declares it

class WavWriter
{
public:
    // Opens the output (OutputFile.h) and writes the header of a file of layout.frames frames;
    // throws OutputFileError when the output cannot be opened or written, or when the render
    // would not fit in a WAV file (4 GiB).
    WavWriter(const std::string& path, const WavLayout& layout);
    // Leaves no file unless commit() came first (where the output can be taken back).
    ~WavWriter();

    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends `frames` frames, one pointer per channel.
    void write(const float* const* channels, int frames);
    // Completes the file, which must then hold the frames its header declares, and gives it the
    // target's name.
    void commit();

    // Where libsndfile's encoded samples go: the output's descriptor, and what went wrong there.
    struct Sink
    {
        int descriptor;
        std::int64_t written; // bytes
        int error;            // errno of a failed write, 0 when none failed
    };

private:
    void close();
    [[noreturn]] void failWriting() const;

    OutputFile output;
    WavLayout layout;
    Sink sink;
    SNDFILE* file = nullptr;
    std::int64_t framesWritten = 0;
    std::vector<float> interleaved;
};
