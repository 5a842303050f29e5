// Small sine instruments for the block-size comparison, one library per FAKE_INSTRUMENT_*
// definition, each playing the keys of FakeKeys.h. Without a fault (FAKE_INSTRUMENT_EXACT) every
// event is applied at its own frame and the samples are the same whatever the block size; each
// other definition adds one fault:
// - FAKE_INSTRUMENT_EVENTS_AT_BLOCK_START applies every event of a block before its first frame;
// - FAKE_INSTRUMENT_SIXTEEN_EVENTS keeps the first 16 events of an effProcessEvents call and
//   loses the rest;
// - FAKE_INSTRUMENT_PER_BLOCK_GAIN scales its output by 1 / (keys sounding), counted once at
//   the start of each block, before the block's events;
// - FAKE_INSTRUMENT_CHATTY writes a line to stdout when switched on, in colour and with a
//   carriage return, and one to stderr every block;
// - FAKE_INSTRUMENT_ABORTS_ON_ONE_FRAME fails an assertion (a message on stderr, then abort)
//   when it is handed a block of one frame.
// And faults that are the same at every block size, which only the onset probe sees, or that
// a tool must survive:
// - FAKE_INSTRUMENT_GRID_OF_32 renders in chunks of 32 frames of its own, counted from its first
//   frame, and applies an event at the start of the first chunk at or after it;
// - FAKE_INSTRUMENT_GRID_WITH_PHASE renders in chunks of 32 frames that begin 5 frames past a
//   multiple of 32, and applies an event at the start of the first chunk after it, so that an
//   event on a chunk's first frame waits a whole chunk;
// - FAKE_INSTRUMENT_DECLARED_DELAY and FAKE_INSTRUMENT_UNDECLARED_DELAY put out their sound 100
//   frames late, the first declaring it as its initial delay;
// - FAKE_INSTRUMENT_ABORTS_ON_ONE_NOTE fails an assertion when a note-on is due at frame 8229 of
//   the render, one of the timing probe's frames, and plays every other note on its frame;
// - FAKE_INSTRUMENT_SILENT puts out silence, as a sample player with no sample loaded does;
// - FAKE_INSTRUMENT_FLOOR puts out a constant -130 dBFS whatever it is sent, as a sample player
//   with no sample loaded and a noise floor of its own does;
// - FAKE_INSTRUMENT_NOISE adds a noise seeded from its process id, which differs from one
//   render to the next;
// - FAKE_INSTRUMENT_JITTER starts each note late by its process id modulo 7 frames, so that a
//   note starts at a frame that changes from one render to the next, its silence the same;
// - FAKE_INSTRUMENT_NEEDS_A_DISPLAY aborts as it is loaded when it finds no display and no
//   platform to draw on instead, as a plug-in built on Qt does;
// - FAKE_INSTRUMENT_EFFECT declares itself an effect: neither the synth flag nor the synth
//   category;
// - FAKE_INSTRUMENT_HANGS never returns from its first processReplacing;
// - FAKE_INSTRUMENT_FORKS starts a process that sleeps for an hour when it is opened, and
//   writes its process id to the file FAKE_INSTRUMENT_PID_FILE names;
// - FAKE_INSTRUMENT_PRINTS_WITHOUT_END writes 64 KiB to stdout every block;
// - FAKE_INSTRUMENT_MANY_OUTPUTS declares 98 outputs, each carrying the sound.
// And instruments whose sound a preset sets, its level scaling every sample (1 until set):
// - FAKE_INSTRUMENT_LEVEL_PARAMETERS has two programs of one parameter each, the level;
// - FAKE_INSTRUMENT_LEVEL_CHUNK takes chunks: a program's or a bank's, four bytes that hold the
//   level as a float in the machine's byte order.
#include "FakeKeys.h"
#include "FakeRecord.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
constexpr int kMostEvents = 512;
[[maybe_unused]] constexpr long long kGrid = 32;
[[maybe_unused]] constexpr long long kAbortingFrame = 8229;
[[maybe_unused]] constexpr long long kPhase = 5;
[[maybe_unused]] constexpr float kFloor = 3.1622777e-7f; // -130 dBFS
[[maybe_unused]] unsigned noiseState = 0;
[[maybe_unused]] VstInt32 jitter = 0;
constexpr int kDelay = 100;
#if defined(FAKE_INSTRUMENT_MANY_OUTPUTS)
constexpr int kOutputs = 98;
#else
constexpr int kOutputs = 2;
#endif

struct Change
{
    VstInt32 offset;
    unsigned char status;
    unsigned char key;
    unsigned char velocity;
};

AEffect record;
fake::Keys keys;
Change pending[kMostEvents];
#if defined(FAKE_INSTRUMENT_LEVEL_PARAMETERS)
constexpr int kPrograms = 2;
#else
constexpr int kPrograms = 1;
#endif
float levels[kPrograms];
int program = 0;
int pendingCount = 0;
long long framesRendered = 0;
[[maybe_unused]] float delayLine[kDelay];

void apply(const Change& change)
{
    const unsigned char kind = change.status & 0xF0;
    const bool on = kind == 0x90 && change.velocity > 0;
    if (kind == 0x90 || kind == 0x80)
        keys.press(change.key, on);
}

void checkNote([[maybe_unused]] const Change& change, [[maybe_unused]] long long absolute)
{
#if defined(FAKE_INSTRUMENT_ABORTS_ON_ONE_NOTE)
    if ((change.status & 0xF0) == 0x90 && absolute == kAbortingFrame)
    {
        std::fprintf(stderr, "fake: apply: Assertion `absolute != 8229' failed.\n");
        std::abort();
    }
#endif
}

double blockGain()
{
#if defined(FAKE_INSTRUMENT_PER_BLOCK_GAIN)
    const int sounding = keys.soundingCount();
    return 1.0 / (sounding > 1 ? sounding : 1);
#else
    return 1.0;
#endif
}

void receive(const VstEvents& events)
{
#if defined(FAKE_INSTRUMENT_SIXTEEN_EVENTS)
    const int kept = events.numEvents < 16 ? events.numEvents : 16;
#else
    const int kept = events.numEvents;
#endif
    // The list is longer than its declared array; walk it through a plain pointer.
    VstEvent* const* list = events.events;
    for (int i = 0; i < kept && pendingCount < kMostEvents; ++i)
    {
        if (list[i]->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(list[i]);
        pending[pendingCount++] =
            Change{midi->deltaFrames, static_cast<unsigned char>(midi->midiData[0]),
                   static_cast<unsigned char>(midi->midiData[1]),
                   static_cast<unsigned char>(midi->midiData[2])};
    }
}

[[maybe_unused]] void startAProcessThatStays()
{
    const pid_t child = fork();
    if (child == 0)
    {
        sleep(3600);
        _exit(0);
    }
    if (const char* file = std::getenv("FAKE_INSTRUMENT_PID_FILE"))
        if (std::FILE* out = std::fopen(file, "w"))
        {
            std::fprintf(out, "%d\n", static_cast<int>(child));
            std::fclose(out);
        }
}

[[maybe_unused]] void setParameter(AEffect*, VstInt32 index, float value)
{
    if (index == 0)
        levels[program] = value;
}

[[maybe_unused]] float getParameter(AEffect*, VstInt32 index)
{
    return index == 0 ? levels[program] : 0.0f;
}

VstIntPtr dispatcher(AEffect*, VstInt32 opcode, VstInt32, [[maybe_unused]] VstIntPtr value,
                     void* ptr, float)
{
#if defined(FAKE_INSTRUMENT_EFFECT)
    constexpr VstIntPtr kEffectCategory = 1;
    if (opcode == effGetPlugCategory)
        return kEffectCategory;
#endif
    if (opcode == effProcessEvents)
        receive(*static_cast<VstEvents*>(ptr));
    if (opcode == effSetProgram && value >= 0 && value < kPrograms)
        program = static_cast<int>(value);
    if (opcode == effGetProgram)
        return program;
#if defined(FAKE_INSTRUMENT_LEVEL_CHUNK)
    if (opcode == effSetChunk && value == sizeof(float))
        std::memcpy(&levels[program], ptr, sizeof(float));
#endif
#if defined(FAKE_INSTRUMENT_FORKS)
    if (opcode == effOpen)
        startAProcessThatStays();
#endif
#if defined(FAKE_INSTRUMENT_CHATTY)
    if (opcode == effMainsChanged && value == 1)
        std::printf("\x1b[31mfake: switched on\x1b[0m\r\n");
#endif
    return 0;
}

bool dueAt([[maybe_unused]] const Change& change, [[maybe_unused]] VstInt32 frame,
           [[maybe_unused]] long long absolute)
{
#if defined(FAKE_INSTRUMENT_EVENTS_AT_BLOCK_START)
    return true;
#elif defined(FAKE_INSTRUMENT_GRID_OF_32)
    return change.offset <= frame && absolute % kGrid == 0;
#elif defined(FAKE_INSTRUMENT_GRID_WITH_PHASE)
    return change.offset < frame && absolute % kGrid == kPhase;
#elif defined(FAKE_INSTRUMENT_JITTER)
    return change.offset + jitter <= frame;
#else
    return change.offset <= frame;
#endif
}

// The events of a block not yet due wait for the next block, at offsets counted from its start;
// every other instrument here applies them all by the block's end.
void keepUndue([[maybe_unused]] int next, [[maybe_unused]] VstInt32 frames)
{
#if defined(FAKE_INSTRUMENT_GRID_OF_32) || defined(FAKE_INSTRUMENT_GRID_WITH_PHASE)
    // An event kept from a block before comes before every frame of this one.
    int kept = 0;
    for (int i = next; i < pendingCount; ++i)
    {
        pending[kept] = pending[i];
        pending[kept++].offset = pending[i].offset >= frames ? pending[i].offset - frames : -1;
    }
    pendingCount = kept;
#else
    while (next < pendingCount)
        apply(pending[next++]);
    pendingCount = 0;
#endif
}

float output(float sample, [[maybe_unused]] long long absolute)
{
#if defined(FAKE_INSTRUMENT_SILENT)
    return 0.0f * sample;
#elif defined(FAKE_INSTRUMENT_FLOOR)
    return 0.0f * sample + kFloor;
#elif defined(FAKE_INSTRUMENT_NOISE)
    noiseState = noiseState * 1664525u + 1013904223u;
    return sample + static_cast<float>(noiseState >> 8) / 16777216.0f * 1e-3f;
#elif defined(FAKE_INSTRUMENT_DECLARED_DELAY) || defined(FAKE_INSTRUMENT_UNDECLARED_DELAY)
    float& slot = delayLine[absolute % kDelay];
    const float late = slot;
    slot = sample;
    return late;
#else
    return sample;
#endif
}

void processReplacing(AEffect*, float**, float** outputs, VstInt32 frames)
{
#if defined(FAKE_INSTRUMENT_CHATTY)
    std::fprintf(stderr, "fake: a block of %d frames\n", frames);
#elif defined(FAKE_INSTRUMENT_ABORTS_ON_ONE_FRAME)
    if (frames == 1)
    {
        std::fprintf(stderr, "fake: processReplacing: Assertion `frames > 1' failed.\n");
        std::abort();
    }
#elif defined(FAKE_INSTRUMENT_HANGS)
    for (;;)
        pause();
#elif defined(FAKE_INSTRUMENT_PRINTS_WITHOUT_END)
    static char line[1024];
    std::memset(line, 'x', sizeof line - 1);
    line[sizeof line - 2] = '\n';
    for (int i = 0; i < 64; ++i)
        std::fputs(line, stdout);
#endif
    const double gain = blockGain();
    int next = 0;
    for (VstInt32 frame = 0; frame < frames; ++frame)
    {
        const long long absolute = framesRendered + frame;
        while (next < pendingCount && dueAt(pending[next], frame, absolute))
        {
            checkNote(pending[next], absolute);
            apply(pending[next++]);
        }
        const float sample =
            levels[program] * output(static_cast<float>(gain * keys.next()), absolute);
        for (int channel = 0; channel < kOutputs; ++channel)
            outputs[channel][frame] = sample;
    }
    keepUndue(next, frames);
    framesRendered += frames;
}

} // namespace

FAKE_EXPORT AEffect* VSTPluginMain(audioMasterCallback)
{
#if defined(FAKE_INSTRUMENT_NEEDS_A_DISPLAY)
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        (platform == nullptr || std::strcmp(platform, "offscreen") != 0))
    {
        std::fprintf(stderr, "fake: could not connect to display\n");
        std::abort();
    }
#endif
    keys.releaseAll();
    pendingCount = 0;
    for (float& level : levels)
        level = 1.0f;
#if defined(FAKE_INSTRUMENT_NOISE)
    noiseState = static_cast<unsigned>(getpid());
#endif
#if defined(FAKE_INSTRUMENT_JITTER)
    jitter = static_cast<VstInt32>(getpid() % 7);
#endif
    record = fake::instrumentRecord(dispatcher, processReplacing, fourCharCode('F', 'k', 'I', 'n'),
                                    kOutputs);
    record.numPrograms = kPrograms;
#if defined(FAKE_INSTRUMENT_LEVEL_PARAMETERS)
    record.numParams = 1;
    record.setParameter = setParameter;
    record.getParameter = getParameter;
#elif defined(FAKE_INSTRUMENT_LEVEL_CHUNK)
    record.flags |= effFlagsProgramChunks;
#endif
#if defined(FAKE_INSTRUMENT_DECLARED_DELAY)
    record.initialDelay = kDelay;
#endif
#if defined(FAKE_INSTRUMENT_EFFECT)
    record.flags &= ~effFlagsIsSynth;
#endif
    return &record;
}
