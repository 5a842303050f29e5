// Writes the render to a WAV file as it is made, into an OutputFile: the header first
// (WavHeader.h), then the samples, encoded by libsndfile, so that the file streams to a pipe.
#pragma once

#include "tools/render/system/OutputFile.h"
#include "tools/render/wav/WavHeader.h"

#include <cstdint>
#include <vector>

typedef struct sf_private_tag SNDFILE; // as <sndfile.h> declares it

class WavWriter
{
public:
    // Writes the header of a file of layout.frames frames to the output (OutputFile.h); throws
    // OutputFileError when the output cannot be written, or when the render would not fit in a
    // WAV file (4 GiB). The output must outlive the writer.
    WavWriter(OutputFile& output, const WavLayout& layout);
    ~WavWriter();

    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends `frames` frames, one pointer per channel. Integer formats write a sample that is
    // not a finite number (NaN, an infinity) as silence.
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

    OutputFile& output;
    WavLayout layout;
    Sink sink;
    SNDFILE* file = nullptr;
    std::int64_t framesWritten = 0;
    std::vector<float> interleaved;
};
