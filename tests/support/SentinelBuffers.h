// The four channels of one block (two inputs, two outputs), each inside a margin of sentinels,
// so that a test sees any write outside the block. The block holds sentinels too, which shows any
// frame of it left unwritten, unless a test fills it with what a host's buffers may hold.
// Kept beside GuardedBuffer.h: sentinels show stray writes on both sides and say which frames,
// where a guard page stops the test at the first access past one end, reads included.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

class SentinelBuffers
{
public:
    enum Channel
    {
        kIn0,
        kIn1,
        kOut0,
        kOut1
    };

    static constexpr std::ptrdiff_t kMargin = 64;
    // Outside -1 ... +1, so the instrument never writes it.
    static constexpr float kSentinel = -1234.5f;

    // A block of `frames` frames; a negative count gives an empty block.
    explicit SentinelBuffers(int frames) : frames(std::max(frames, 0))
    {
        for (std::size_t channel = 0; channel < storage.size(); ++channel)
        {
            storage[channel].assign(this->frames + 2 * kMargin, kSentinel);
            blockStarts[channel] = storage[channel].data() + kMargin;
        }
    }

    // Hosts that process in place hand the plug-in its outputs as its inputs.
    void shareInputsWithOutputs() { inPlace = true; }

    float** inputs() { return inPlace ? outputs() : &blockStarts[kIn0]; }
    float** outputs() { return &blockStarts[kOut0]; }

    // The block of `channel`, for a test to fill.
    float* block(Channel channel) { return blockStarts[channel]; }

    // Where `pointer` lies in the block of `channel`, in frames from its start.
    std::ptrdiff_t frameOf(Channel channel, const float* pointer) const
    {
        return pointer - blockStarts[channel];
    }

    bool marginsUntouched() const
    {
        return std::all_of(storage.begin(), storage.end(),
                           [](const std::vector<float>& channel)
                           {
                               return allSentinels(channel.begin(), channel.begin() + kMargin) &&
                                      allSentinels(channel.end() - kMargin, channel.end());
                           });
    }

    // The input channels, which in place are not handed over at all.
    bool inputsUntouched() const
    {
        return allSentinels(storage[kIn0].begin(), storage[kIn0].end()) &&
               allSentinels(storage[kIn1].begin(), storage[kIn1].end());
    }

    bool everyOutputFrameWritten() const
    {
        const auto written = [](float sample) { return sample != kSentinel; };
        return std::all_of(blockStarts[kOut0], blockStarts[kOut0] + frames, written) &&
               std::all_of(blockStarts[kOut1], blockStarts[kOut1] + frames, written);
    }

    std::vector<float> output(Channel channel) const
    {
        return std::vector<float>(blockStarts[channel], blockStarts[channel] + frames);
    }

private:
    template <typename Iterator> static bool allSentinels(Iterator begin, Iterator end)
    {
        return std::all_of(begin, end, [](float sample) { return sample == kSentinel; });
    }

    int frames;
    std::array<std::vector<float>, 4> storage;
    std::array<float*, 4> blockStarts;
    bool inPlace = false;
};
