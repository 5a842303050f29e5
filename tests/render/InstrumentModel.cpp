#include "InstrumentModel.h"

#include <cmath>

namespace
{
struct ModelVoice
{
    bool sounding = false;
    int note = 0;
    double framesCounted = 0.0;
};

float voiceSample(const ModelVoice& voice)
{
    const auto frequency = static_cast<float>(440.0 * std::pow(2.0, (voice.note - 69.0) / 12.0));
    const double twoPi = 6.2831855f;
    const double rate = 44100.0f;
    return static_cast<float>(
        std::sin(static_cast<double>(frequency) * twoPi * voice.framesCounted / rate));
}

void apply(const NoteChange& change, ModelVoice (&voices)[8])
{
    for (ModelVoice& voice : voices)
    {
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
        for (; next < changes.size() && changes[next].frame == frame; ++next)
            apply(changes[next], voices);
        float sum = 0.0f;
        for (ModelVoice& voice : voices)
        {
            sum = (voice.sounding ? voiceSample(voice) : 0.0f) + sum;
            voice.framesCounted += 1.0;
        }
        output.push_back(sum * 0.125f);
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
