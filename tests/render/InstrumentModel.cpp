/*
 * Replays note changes on eight voices, frame by frame, and mixes one sample from each voice into
 * each output sample. A frame's changes are applied before its samples are computed, so a change
 * is heard from its own frame on. soundingSpan works apart from this, on finished samples.
 */
#include "InstrumentModel.h"

#include "tests/support/ExpectedSine.h"

#include <array>

namespace
{
struct ModelVoice
{
    bool sounding = false;
    int note = 0;
    double framesCounted = 0.0;
};

void apply(const NoteChange& change, ModelVoice (&voices)[8])
{
    for (ModelVoice& voice : voices)
    {
        // A note-on that finds all eight voices sounding is dropped.
        if (change.on && !voice.sounding)
        {
            voice.sounding = true;
            voice.note = change.note;
            return;
        }
        if (!change.on && voice.sounding && voice.note == change.note)
        {
            voice = ModelVoice{};
            return;
        }
    }
}
} // namespace

std::vector<float> expectedOutput(const std::vector<NoteChange>& changes, std::int64_t frames)
{
    ModelVoice voices[8];
    std::vector<float> output;
    std::size_t next = 0;
    for (std::int64_t frame = 0; frame < frames; ++frame)
    {
        // Changes must come sorted by frame: one dated before the current frame never matches and
        // holds back the rest.
        for (; next < changes.size() && changes[next].frame == frame; ++next)
            apply(changes[next], voices);
        std::array<float, 8> samples{};
        for (std::size_t v = 0; v < samples.size(); ++v)
        {
            if (voices[v].sounding)
                samples[v] = expectedVoiceSample(voices[v].note, voices[v].framesCounted);
            // Silent voices count too and a note-on keeps the count, so a voice first used at
            // frame 100 starts at 100.0.
            voices[v].framesCounted += 1.0;
        }
        output.push_back(expectedFrame(samples));
    }
    return output;
}

std::pair<std::int64_t, std::int64_t> soundingSpan(const std::vector<float>& samples)
{
    std::int64_t first = -1;
    std::int64_t end = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        if (samples[i] == 0.0f)
            continue;
        if (first < 0)
            first = static_cast<std::int64_t>(i);
        end = static_cast<std::int64_t>(i) + 1;
    }
    return first < 0 ? std::pair<std::int64_t, std::int64_t>{0, 0}
                     : std::pair<std::int64_t, std::int64_t>{first, end};
}
