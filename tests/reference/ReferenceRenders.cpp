/*
 * Builds the fixed timelines, plays any one of them through a plug-in module, and stores or
 * reloads a channel of samples as a file. The list of renders is built once and shared; each
 * render gets its own library, host and instance, so calls share no objects here. A render's name
 * also decides its file, so names must differ.
 */
#include "ReferenceRenders.h"

#include "host/Host.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "tests/support/HostEvents.h"
#include "tests/support/RenderFrames.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>

namespace
{
constexpr float kSampleRate = 44100.0f;
constexpr VstInt32 kBlockSize = 512;
constexpr std::int64_t kOneSecond = 44100;
// 2^22 frames, 95 seconds: long enough for mingw-w64's sine to part from glibc's on the higher
// notes, short enough to render under emulation in a few seconds.
constexpr std::int64_t kHeldFrames = std::int64_t{1} << 22;

void addNotes(std::vector<TimedEvent>& timeline, std::int64_t frame, bool on,
              std::initializer_list<int> notes)
{
    for (int note : notes)
        timeline.push_back(on ? noteOn(frame, note) : noteOff(frame, note));
}

std::vector<TimedEvent> chordsTimeline()
{
    std::vector<TimedEvent> timeline;
    addNotes(timeline, 0, true, {69});
    addNotes(timeline, 10000, false, {69});
    // Pushed after the note-off of the same frame, so 69 is released before the chord starts.
    // Frame 10000 is 272 frames into its 512-frame block.
    addNotes(timeline, 10000, true, {60, 64, 67});
    // These five join the three still held, which makes eight notes at once until frame 30333.
    addNotes(timeline, 20100, true, {48, 55, 72, 76, 84});
    addNotes(timeline, 30333, false, {60, 64, 67});
    addNotes(timeline, 40001, false, {48, 55, 72, 76, 84});
    return timeline;
}

ReferenceRender heldNote(const char* name, int note)
{
    // No note-off is queued, so the note is still held when the render ends.
    return {name, {noteOn(0, note)}, kHeldFrames, true};
}
} // namespace

const std::vector<ReferenceRender>& referenceRenders()
{
    static const std::vector<ReferenceRender> renders{
        {"Chords", chordsTimeline(), kOneSecond, false},
        heldNote("HeldNote69", 69),
        heldNote("HeldNote100", 100),
        heldNote("HeldNote127", 127),
    };
    return renders;
}

RenderResult renderThroughModule(const std::string& modulePath, const ReferenceRender& render)
{
    // Locals are destroyed in reverse order, so the instance goes before the host and library it
    // was made from.
    PluginLibrary library(modulePath);
    Host host;
    PluginInstance instance(host, library.entry());
    instance.start(kSampleRate, kBlockSize);
    RenderResult result = renderFrames(instance, render.timeline, render.frames, kBlockSize);
    instance.stop();
    return result;
}

std::string referencePath(const std::string& folder, const ReferenceRender& render)
{
    return folder + "/" + render.name + ".f32";
}

bool writeSamples(const std::string& path, const std::vector<float>& samples)
{
    std::ofstream file(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return static_cast<bool>(file);
}

std::vector<float> readSamples(const std::string& path)
{
    std::ifstream file(std::filesystem::u8path(path), std::ios::binary | std::ios::ate);
    if (!file)
        return {};
    // The file was opened at its end, so tellg gives its size; a 10-byte file yields two samples,
    // its last two bytes ignored.
    std::vector<float> samples(static_cast<std::size_t>(file.tellg()) / sizeof(float));
    file.seekg(0);
    file.read(reinterpret_cast<char*>(samples.data()),
              static_cast<std::streamsize>(samples.size() * sizeof(float)));
    return file ? samples : std::vector<float>{};
}
