/*
 * Renders one fixed sequence of notes through a plug-in module and stores or reloads the result as
 * raw floats. renderReference loads the module, plays the timeline offline and interleaves both
 * channels; writeReference and readReference move such a vector to and from disk without a header,
 * so the length comes from the file size alone. Changing the timeline, rate or block size makes
 * files written earlier useless for comparison.
 */
#include "ReferenceRender.h"

#include "host/Host.h"
#include "host/OfflineRender.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"

#include <fstream>
#include <initializer_list>

namespace
{
constexpr float kSampleRate = 44100.0f;
constexpr VstInt32 kBlockSize = 512;
// One second: the oscillator phases grow to thousands of radians, where two sine
// implementations are likeliest to round differently.
constexpr std::int64_t kTotalFrames = 44100;

constexpr unsigned char kNoteOn = 0x90;
constexpr unsigned char kNoteOff = 0x80;

// Appends the notes in the order given, all at the same frame and with 100 as the third MIDI byte.
void addNotes(std::vector<TimedEvent>& timeline, std::int64_t frame, unsigned char status,
              std::initializer_list<unsigned char> notes)
{
    for (unsigned char note : notes)
        timeline.push_back({frame, {status, note, 100}});
}

// A single note 69, then a chord, then all eight voices, then silence; every change falls
// inside a block, so each block is split at its frame.
std::vector<TimedEvent> referenceTimeline()
{
    std::vector<TimedEvent> timeline;
    addNotes(timeline, 0, kNoteOn, {69});
    // Frame 10000 lies 272 frames into the block that starts at 19 * 512 = 9728. The release is
    // appended ahead of the chord of the same frame.
    addNotes(timeline, 10000, kNoteOff, {69});
    addNotes(timeline, 10000, kNoteOn, {60, 64, 67});
    // Five notes on top of the three still held make eight.
    addNotes(timeline, 20100, kNoteOn, {48, 55, 72, 76, 84});
    addNotes(timeline, 30333, kNoteOff, {60, 64, 67});
    addNotes(timeline, 40001, kNoteOff, {48, 55, 72, 76, 84});
    return timeline;
}

// Frames l0 l1 and r0 r1 become l0 r0 l1 r1. The right channel is indexed by the left one's
// length, so it must be at least as long.
std::vector<float> interleave(const RenderResult& result)
{
    std::vector<float> samples;
    samples.reserve(result.left.size() * 2);
    for (std::size_t frame = 0; frame < result.left.size(); ++frame)
    {
        samples.push_back(result.left[frame]);
        samples.push_back(result.right[frame]);
    }
    return samples;
}
} // namespace

std::vector<float> renderReference(const std::string& modulePath)
{
    // Declared first and so destroyed last, after the instance created from its entry point.
    PluginLibrary library(modulePath);
    Host host;
    PluginInstance instance(host, library.entry());
    instance.start(kSampleRate, kBlockSize);
    RenderSettings settings;
    settings.totalFrames = kTotalFrames;
    settings.blockSize = kBlockSize;
    const RenderResult result = renderOffline(instance, referenceTimeline(), settings);
    instance.stop();
    return interleave(result);
}

bool writeReference(const std::string& path, const std::vector<float>& samples)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return static_cast<bool>(file);
}

std::vector<float> readReference(const std::string& path)
{
    // Opened at the end, so tellg gives the size in bytes; the seek below goes back before
    // reading.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return {};
    std::vector<float> samples(static_cast<std::size_t>(file.tellg()) / sizeof(float));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return file ? samples : std::vector<float>{};
}
