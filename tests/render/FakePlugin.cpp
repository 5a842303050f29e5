// Small stand-ins for broken or watchful plug-ins, built as separate libraries, one per
// FAKE_PLUGIN_* definition:
// - FAKE_PLUGIN_NO_ENTRY exports neither VSTPluginMain nor main;
// - FAKE_PLUGIN_NULL_ENTRY's entry returns null;
// - FAKE_PLUGIN_NO_OUTPUTS declares no outputs;
// - FAKE_PLUGIN_RECORDER writes every request it gets, and the host's answers to its own, to
//   the file named by QUELBOR_FAKE_PLUGIN_LOG, one line each.
#include "FakeRecord.h"

#include <cstdio>
#include <cstdlib>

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

namespace
{
AEffect record;
audioMasterCallback host = nullptr;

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

void processReplacing(AEffect*, float**, float** outputs, VstInt32 frames)
{
    log("process %lld", frames);
    for (int channel = 0; channel < record.numOutputs; ++channel)
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[channel][i] = 0.0f;
}

} // namespace

FAKE_EXPORT AEffect* VSTPluginMain(audioMasterCallback audioMaster)
{
    host = audioMaster;
    log("entry, host version %lld", host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f));
#if defined(FAKE_PLUGIN_NO_OUTPUTS)
    constexpr VstInt32 kOutputs = 0;
#else
    constexpr VstInt32 kOutputs = 2;
#endif
    record = fake::instrumentRecord(dispatcher, processReplacing, fourCharCode('F', 'a', 'k', 'e'),
                                    kOutputs);
    return &record;
}

#endif
