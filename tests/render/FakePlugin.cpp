// Small stand-ins for broken or watchful plug-ins, built as separate libraries, one per
// FAKE_PLUGIN_* definition:
// - FAKE_PLUGIN_NO_ENTRY exports neither VSTPluginMain nor main;
// - FAKE_PLUGIN_NULL_ENTRY's entry returns null;
// - FAKE_PLUGIN_NO_OUTPUTS declares no outputs;
// - FAKE_PLUGIN_RECORDER writes every request it gets, and the host's answers to its own, to
//   the file named by QUELBOR_FAKE_PLUGIN_LOG, one line each.
// The others are that recorder with one fault, which strikes in the processing call of block
// kFaultBlock (mid-render: the WAV file's header and some blocks are written by then):
// - FAKE_PLUGIN_EXITS_ON_LOAD calls exit(0) as its library is loaded, FAKE_PLUGIN_EXITS_MID_RENDER
//   calls exit(0) in that call;
// - FAKE_PLUGIN_CRASHES dies of SIGSEGV, FAKE_PLUGIN_ABORTS calls abort();
// - FAKE_PLUGIN_FORKS_MID_RENDER forks, and both processes go on with the render;
// - FAKE_PLUGIN_PAUSES logs "hanging", then waits until the log file is removed (for ever
//   without one), so that a test acts while a render is half-done;
// - FAKE_PLUGIN_RAISES sends the signal whose number QUELBOR_FAKE_PLUGIN_SIGNAL holds to the
//   process QUELBOR_FAKE_PLUGIN_SIGNAL_TO names, the tool, as a closed terminal or a Ctrl-C
//   would;
// - FAKE_PLUGIN_PRINTS writes a line to stdout when opened and in every processing call;
// - FAKE_PLUGIN_FOUR_OUTPUTS_THEN_ONE declares four outputs, and one from effOpen on;
// - FAKE_PLUGIN_OUTPUTS_CHANGE_MID_RENDER declares two outputs, and one from that call on;
// - FAKE_PLUGIN_NOT_FINITE writes NaN at frame kFaultFrame of its first output, infinity one
//   frame later, and 1e30 one frame after that; silence elsewhere;
// - FAKE_PLUGIN_CRASHES_ON_UNLOAD dies of SIGSEGV as its library is unloaded, once the render is
//   complete.
#include "FakeRecord.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unistd.h>

#if defined(FAKE_PLUGIN_NO_ENTRY)

FAKE_EXPORT int notAPlugin()
{
    return 0;
}

#elif defined(FAKE_PLUGIN_NULL_ENTRY)

FAKE_EXPORT AEffect* VSTPluginMain(audioMasterCallback)
{
    return nullptr;
}

#else

#if defined(FAKE_PLUGIN_EXITS_ON_LOAD)
__attribute__((constructor)) static void exitOnLoad()
{
    std::exit(0);
}
#elif defined(FAKE_PLUGIN_CRASHES_ON_UNLOAD)
__attribute__((destructor)) static void crashOnUnload()
{
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
}
#endif

namespace
{
[[maybe_unused]] constexpr long long kFaultBlock = 20;
[[maybe_unused]] constexpr long long kFaultFrame = 1000;

AEffect record;
audioMasterCallback host = nullptr;
long long blocksProcessed = 0;
long long framesProcessed = 0;

void log(const char* format, long long a, long long b = 0)
{
    const char* path = std::getenv("QUELBOR_FAKE_PLUGIN_LOG");
    if (path == nullptr)
        return;
    if (std::FILE* file = std::fopen(path, "a"))
    {
        std::fprintf(file, format, a, b);
        std::fputc('\n', file);
        std::fclose(file);
    }
}

void logHostAnswers(AEffect* effect)
{
    log("host version %lld", host(effect, audioMasterVersion, 0, 0, nullptr, 0.0f));
    log("host sample rate %lld", host(effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f));
    log("host block size %lld", host(effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f));
    log("host current id %lld", host(effect, audioMasterCurrentId, 0, 0, nullptr, 0.0f));
    log("host time %lld", host(effect, audioMasterGetTime, 0, 0, nullptr, 0.0f));
}

VstIntPtr dispatcher(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr value, void* ptr,
                     float opt)
{
    switch (opcode)
    {
    case effOpen:
        log("open", 0);
        logHostAnswers(effect);
#if defined(FAKE_PLUGIN_FOUR_OUTPUTS_THEN_ONE)
        record.numOutputs = 1;
#elif defined(FAKE_PLUGIN_PRINTS)
        std::printf("fake: opened\n");
        std::fflush(stdout);
#endif
        break;
    case effSetSampleRate:
        log("sample rate %lld", static_cast<long long>(opt));
        break;
    case effSetBlockSize:
        log("block size %lld", value);
        break;
    case effMainsChanged:
        log("mains %lld", value);
        break;
    case effStartProcess:
        log("start process", 0);
        break;
    case effStopProcess:
        log("stop process", 0);
        break;
    case effProcessEvents:
        log("events %lld", static_cast<VstEvents*>(ptr)->numEvents);
        break;
    case effClose:
        log("close", 0);
        break;
    default:
        break;
    }
    return 0;
}

// What strikes in the block kFaultBlock, before the block is processed.
void misbehave()
{
#if defined(FAKE_PLUGIN_EXITS_MID_RENDER)
    std::exit(0);
#elif defined(FAKE_PLUGIN_CRASHES)
    // A sanitizer's handler would report the crash and exit instead.
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
#elif defined(FAKE_PLUGIN_ABORTS)
    std::abort();
#elif defined(FAKE_PLUGIN_FORKS_MID_RENDER)
    fork();
#elif defined(FAKE_PLUGIN_RAISES)
    const char* number = std::getenv("QUELBOR_FAKE_PLUGIN_SIGNAL");
    const char* to = std::getenv("QUELBOR_FAKE_PLUGIN_SIGNAL_TO");
    if (number != nullptr && to != nullptr)
        kill(static_cast<pid_t>(std::atoi(to)), std::atoi(number));
#elif defined(FAKE_PLUGIN_PAUSES)
    log("hanging", 0);
    const char* path = std::getenv("QUELBOR_FAKE_PLUGIN_LOG");
    while (path == nullptr || access(path, F_OK) == 0)
        usleep(1000);
#elif defined(FAKE_PLUGIN_OUTPUTS_CHANGE_MID_RENDER)
    record.numOutputs = 1;
#endif
}

void writeNotFinite([[maybe_unused]] float* output, [[maybe_unused]] VstInt32 frames)
{
#if defined(FAKE_PLUGIN_NOT_FINITE)
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), 1e30f};
    for (int i = 0; i < 3; ++i)
    {
        const long long offset = kFaultFrame + i - framesProcessed;
        if (offset >= 0 && offset < frames)
            output[offset] = values[i];
    }
#endif
}

void processReplacing(AEffect*, float**, float** outputs, VstInt32 frames)
{
    log("process %lld", frames);
    if (++blocksProcessed == kFaultBlock)
        misbehave();
#if defined(FAKE_PLUGIN_PRINTS)
    std::printf("fake: a block of %d frames\n", frames);
    std::fflush(stdout);
#endif
    for (int channel = 0; channel < record.numOutputs; ++channel)
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[channel][i] = 0.0f;
    writeNotFinite(outputs[0], frames);
    framesProcessed += frames;
}

} // namespace

FAKE_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    host = audioMaster;
    log("entry, host version %lld", host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f));
#if defined(FAKE_PLUGIN_NO_OUTPUTS)
    constexpr VstInt32 kOutputs = 0;
#elif defined(FAKE_PLUGIN_FOUR_OUTPUTS_THEN_ONE)
    constexpr VstInt32 kOutputs = 4;
#else
    constexpr VstInt32 kOutputs = 2;
#endif
    record = fake::instrumentRecord(dispatcher, processReplacing, fourCharCode('F', 'a', 'k', 'e'),
                                    kOutputs);
    return &record;
}

#endif
