// The VST 2.4 binary interface: the records a host and a plug-in exchange, and the numbers they
// agree on. Every opcode and constant carries its number explicitly, because the published
// headers disagree on the order of some groups and a wrong number fails silently in a host.
#pragma once

#include <cstddef>
#include <cstdint>

using VstInt32 = std::int32_t;
using VstIntPtr = std::intptr_t; // pointer-sized: 8 bytes on Win64, where long is only 4

struct AEffect;

extern "C"
{
    using audioMasterCallback = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                              VstIntPtr value, void* ptr, float opt);
    using AEffectDispatcherProc = VstIntPtr (*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                VstIntPtr value, void* ptr, float opt);
    using AEffectProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs,
                                        VstInt32 sampleFrames);
    using AEffectProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                              VstInt32 sampleFrames);
    using AEffectSetParameterProc = void (*)(AEffect* effect, VstInt32 index, float value);
    using AEffectGetParameterProc = float (*)(AEffect* effect, VstInt32 index);
    using VstPluginMainProc = AEffect* (*)(audioMasterCallback host);
}

// Four characters as one integer, first character in the most significant byte: the value a
// multi-character literal such as 'VstP' has on the usual compilers, without relying on what
// the language leaves to each of them.
constexpr VstInt32 fourCharCode(char c0, char c1, char c2, char c3)
{
    return static_cast<VstInt32>(
        (static_cast<std::uint32_t>(static_cast<unsigned char>(c0)) << 24) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(c1)) << 16) |
        (static_cast<std::uint32_t>(static_cast<unsigned char>(c2)) << 8) |
        static_cast<std::uint32_t>(static_cast<unsigned char>(c3)));
}

// A record offset or size that depends on the pointer width: the value on 64-bit targets
// (x86-64, arm64, Win64 and macOS alike) or on 32-bit ones.
constexpr std::size_t byPointerSize(std::size_t on64Bit, std::size_t on32Bit)
{
    return sizeof(void*) == 8 ? on64Bit : on32Bit;
}

constexpr VstInt32 kEffectMagic = fourCharCode('V', 's', 't', 'P');
constexpr VstInt32 kVstVersion = 2400;

// The descriptor a plug-in hands to the host. The host reads it and calls through its function
// pointers; hosts also write their own pointers into resvd1, resvd2 and user, so the plug-in
// keeps its instance pointer in `object` only.
struct AEffect
{
    VstInt32 magic;
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // deprecated accumulating process
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    VstInt32 numPrograms;
    VstInt32 numParams;
    VstInt32 numInputs;
    VstInt32 numOutputs;
    VstInt32 flags;
    VstIntPtr resvd1;
    VstIntPtr resvd2;
    VstInt32 initialDelay;  // frames of latency
    VstInt32 realQualities; // deprecated
    VstInt32 offQualities;  // deprecated
    float ioRatio;          // deprecated
    void* object;
    void* user;
    VstInt32 uniqueID;
    VstInt32 version;
    AEffectProcessProc processReplacing;
    AEffectProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// Hosts were built against other headers, so every field must sit where theirs put it. These
// checks pin the layout with natural alignment and no packing.
static_assert(sizeof(AEffect) == byPointerSize(192, 144), "AEffect size");
static_assert(offsetof(AEffect, dispatcher) == byPointerSize(8, 4), "AEffect::dispatcher");
static_assert(offsetof(AEffect, process) == byPointerSize(16, 8), "AEffect::process");
static_assert(offsetof(AEffect, setParameter) == byPointerSize(24, 12), "AEffect::setParameter");
static_assert(offsetof(AEffect, getParameter) == byPointerSize(32, 16), "AEffect::getParameter");
static_assert(offsetof(AEffect, numPrograms) == byPointerSize(40, 20), "AEffect::numPrograms");
static_assert(offsetof(AEffect, numParams) == byPointerSize(44, 24), "AEffect::numParams");
static_assert(offsetof(AEffect, numInputs) == byPointerSize(48, 28), "AEffect::numInputs");
static_assert(offsetof(AEffect, numOutputs) == byPointerSize(52, 32), "AEffect::numOutputs");
static_assert(offsetof(AEffect, flags) == byPointerSize(56, 36), "AEffect::flags");
static_assert(offsetof(AEffect, resvd1) == byPointerSize(64, 40), "AEffect::resvd1");
static_assert(offsetof(AEffect, resvd2) == byPointerSize(72, 44), "AEffect::resvd2");
static_assert(offsetof(AEffect, initialDelay) == byPointerSize(80, 48), "AEffect::initialDelay");
static_assert(offsetof(AEffect, ioRatio) == byPointerSize(92, 60), "AEffect::ioRatio");
static_assert(offsetof(AEffect, object) == byPointerSize(96, 64), "AEffect::object");
static_assert(offsetof(AEffect, user) == byPointerSize(104, 68), "AEffect::user");
static_assert(offsetof(AEffect, uniqueID) == byPointerSize(112, 72), "AEffect::uniqueID");
static_assert(offsetof(AEffect, version) == byPointerSize(116, 76), "AEffect::version");
static_assert(offsetof(AEffect, processReplacing) == byPointerSize(120, 80),
              "AEffect::processReplacing");
static_assert(offsetof(AEffect, processDoubleReplacing) == byPointerSize(128, 84),
              "AEffect::processDoubleReplacing");
static_assert(offsetof(AEffect, future) == byPointerSize(136, 88), "AEffect::future");

enum VstAEffectFlags : VstInt32
{
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

enum VstEventTypes : VstInt32
{
    kVstMidiType = 1,
    kVstSysExType = 6,
};

enum VstMidiEventFlags : VstInt32
{
    kVstMidiEventIsRealtime = 1 << 0,
};

// A generic event; the host's list mixes types, so readers switch on `type` and ignore
// `byteSize`, which hosts fill inconsistently.
struct VstEvent
{
    VstInt32 type;
    VstInt32 byteSize;
    VstInt32 deltaFrames; // frame offset inside the next processed block
    VstInt32 flags;
    char data[16];
};

struct VstMidiEvent
{
    VstInt32 type; // kVstMidiType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 noteLength; // frames, 0 when unknown
    VstInt32 noteOffset;
    char midiData[4];   // status, data 1, data 2, reserved
    signed char detune; // cents, signed even where plain char is not (ARM)
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

struct VstMidiSysexEvent
{
    VstInt32 type; // kVstSysExType
    VstInt32 byteSize;
    VstInt32 deltaFrames;
    VstInt32 flags;
    VstInt32 dumpBytes;
    VstIntPtr resvd1;
    char* sysexDump;
    VstIntPtr resvd2;
};

// Host-owned and variable-length: `numEvents` pointers follow the header, whatever length the
// array is declared with here.
struct VstEvents
{
    VstInt32 numEvents;
    VstIntPtr reserved;
    VstEvent* events[2];
};

static_assert(sizeof(VstEvent) == 32 && offsetof(VstEvent, data) == 16, "VstEvent");
static_assert(sizeof(VstMidiEvent) == 32, "VstMidiEvent size");
static_assert(offsetof(VstMidiEvent, noteLength) == 16, "VstMidiEvent::noteLength");
static_assert(offsetof(VstMidiEvent, midiData) == 24, "VstMidiEvent::midiData");
static_assert(offsetof(VstMidiEvent, detune) == 28, "VstMidiEvent::detune");
static_assert(sizeof(VstMidiSysexEvent) == byPointerSize(48, 32), "VstMidiSysexEvent size");
static_assert(offsetof(VstMidiSysexEvent, dumpBytes) == 16, "VstMidiSysexEvent::dumpBytes");
static_assert(offsetof(VstMidiSysexEvent, sysexDump) == byPointerSize(32, 24),
              "VstMidiSysexEvent::sysexDump");
static_assert(offsetof(VstEvents, events) == byPointerSize(16, 8), "VstEvents::events");

enum VstPlugCategory : VstInt32
{
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategMastering = 4,
    kPlugCategSpacializer = 5,
    kPlugCategRoomFx = 6,
    kPlugSurroundFx = 7,
    kPlugCategRestoration = 8,
    kPlugCategOfflineProcess = 9,
    kPlugCategShell = 10,
    kPlugCategGenerator = 11,
    kPlugCategMaxCount = 12,
};

// Sizes of the host's string buffers, terminating NUL included.
enum VstStringConstants : VstInt32
{
    kVstMaxProgNameLen = 24,
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
};

// Host -> plug-in requests, sent through AEffect::dispatcher.
enum AEffectOpcodes : VstInt32
{
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9, // deprecated
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,  // deprecated
    effEditMouse = 17, // deprecated
    effEditKey = 18,   // deprecated
    effEditIdle = 19,
    effEditTop = 20,   // deprecated
    effEditSleep = 21, // deprecated
    effIdentify = 22,  // deprecated
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetNumProgramCategories = 28, // deprecated
    effGetProgramNameIndexed = 29,
    effCopyProgram = 30,   // deprecated
    effConnectInput = 31,  // deprecated
    effConnectOutput = 32, // deprecated
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effGetCurrentPosition = 36,   // deprecated
    effGetDestinationBuffer = 37, // deprecated
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,
    effSetBlockSizeAndSampleRate = 43, // deprecated
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetErrorText = 46, // deprecated
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,            // deprecated
    effGetIcon = 54,         // deprecated
    effSetViewPosition = 55, // deprecated
    effGetParameterProperties = 56,
    effKeysRequired = 57, // deprecated
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

// Plug-in -> host requests, sent through the audioMasterCallback.
enum AudioMasterOpcodes : VstInt32
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4, // deprecated
    audioMasterWantMidi = 6,     // deprecated, still honoured by hosts
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};
