// The VST3 binary interface, as far as an instrument without parameters or editor and its hosts
// need it: the COM-like interfaces in their vtable order, the records they pass, and the numbers
// both sides agree on. Every interface is a class of pure virtual methods and nothing else (no
// virtual destructor, no other member), so that its vtable is the one the interface defines;
// every record and id is pinned below by static_asserts, as the same numbers on each side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vst3
{
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t; // UTF-16 on every platform: wchar_t is 4 bytes on Linux
using TChar = char16;
using String128 = char16[128];
using TUID = char[16];
using FIDString = const char8*;
using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using TSamples = int64;
using SpeakerArrangement = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;

// Windows numbers its results and orders its ids as COM does; Linux and macOS do neither.
#if defined(_WIN32)
constexpr bool kComCompatible = true;
#else
constexpr bool kComCompatible = false;
#endif

// Results. kResultTrue is kResultOk: success is 0, and a `true` returned by mistake reads as
// kResultFalse.
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
constexpr tresult kNoInterface = kComCompatible ? static_cast<tresult>(0x80004002) : -1;
constexpr tresult kInvalidArgument = kComCompatible ? static_cast<tresult>(0x80070057) : 2;
constexpr tresult kNotImplemented = kComCompatible ? static_cast<tresult>(0x80004001) : 3;
constexpr tresult kInternalError = kComCompatible ? static_cast<tresult>(0x80004005) : 4;
constexpr tresult kNotInitialized = kComCompatible ? static_cast<tresult>(0x8000FFFF) : 5;
constexpr tresult kOutOfMemory = kComCompatible ? static_cast<tresult>(0x8007000E) : 6;

// A 16-byte interface or class id, made from the four 32-bit words it is written as. On Linux and
// macOS the bytes are the words' 32 hex digits read left to right; on Windows the first word and
// the two halves of the second are stored low byte first, as a COM GUID is.
struct Uid
{
    unsigned char bytes[16];

    const char* data() const { return reinterpret_cast<const char*>(bytes); }
};

constexpr Uid makeUid(uint32 l1, uint32 l2, uint32 l3, uint32 l4, bool comOrder = kComCompatible)
{
    Uid uid{};
    const uint32 words[4] = {l1, l2, l3, l4};
    for (int word = 0; word < 4; ++word)
    {
        for (int byte = 0; byte < 4; ++byte)
            uid.bytes[word * 4 + byte] =
                static_cast<unsigned char>(words[word] >> (24 - 8 * byte) & 0xFF);
    }
    if (comOrder)
    {
        const Uid plain = uid;
        const int guidOrder[8] = {3, 2, 1, 0, 5, 4, 7, 6};
        for (int i = 0; i < 8; ++i)
            uid.bytes[i] = plain.bytes[guidOrder[i]];
    }
    return uid;
}

constexpr bool sameUid(const Uid& a, const Uid& b)
{
    for (int i = 0; i < 16; ++i)
    {
        if (a.bytes[i] != b.bytes[i])
            return false;
    }
    return true;
}

// Compares an id received as raw bytes, which may hold zeros, so never as a string.
inline bool sameUid(const char* received, const Uid& known)
{
    return received != nullptr && std::memcmp(received, known.bytes, sizeof known.bytes) == 0;
}

// -------------------------------------------------------------------------------------------
// The object model

class FUnknown
{
public:
    static constexpr Uid iid = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    // On success stores the interface in *obj after an addRef and returns kResultOk; otherwise
    // stores null and returns kNoInterface.
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    // Both return the new count; release frees the object at 0.
    virtual uint32 addRef() = 0;
    virtual uint32 release() = 0;
};

class IBStream : public FUnknown
{
public:
    static constexpr Uid iid = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
    virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
    virtual tresult tell(int64* pos) = 0;
};

class IPluginBase : public FUnknown
{
public:
    static constexpr Uid iid = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

// -------------------------------------------------------------------------------------------
// The factory

struct PFactoryInfo
{
    static constexpr int32 kUnicode = 1 << 4;
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32 flags;
};

constexpr int32 kManyInstances = 0x7FFFFFFF;

struct PClassInfo
{
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
};

struct PClassInfo2
{
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char8 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

struct PClassInfoW
{
    TUID cid;
    int32 cardinality;
    char8 category[32];
    char16 name[64];
    uint32 classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

class IPluginFactory : public FUnknown
{
public:
    static constexpr Uid iid = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32 countClasses() = 0;
    virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
    // `cid` and `iid` point to 16 raw bytes each. The caller owns the one reference *obj holds.
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

class IPluginFactory2 : public IPluginFactory
{
public:
    static constexpr Uid iid = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2
{
public:
    static constexpr Uid iid = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};

// -------------------------------------------------------------------------------------------
// The component

enum MediaTypes : MediaType
{
    kAudio = 0,
    kEvent = 1,
};

enum BusDirections : BusDirection
{
    kInput = 0,
    kOutput = 1,
};

enum BusTypes : BusType
{
    kMain = 0,
    kAux = 1,
};

struct BusInfo
{
    static constexpr uint32 kDefaultActive = 1 << 0;
    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo
{
    MediaType mediaType;
    int32 busIndex;
    int32 channel; // -1: all
};

class IComponent : public IPluginBase
{
public:
    static constexpr Uid iid = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

// -------------------------------------------------------------------------------------------
// Processing

constexpr SpeakerArrangement kStereo = 0x3; // left and right
constexpr SpeakerArrangement kMono = 1 << 19;

enum SymbolicSampleSizes : int32
{
    kSample32 = 0,
    kSample64 = 1,
};

enum ProcessModes : int32
{
    kRealtime = 0,
    kPrefetch = 1,
    kOffline = 2,
};

constexpr uint32 kNoTail = 0;

struct ProcessSetup
{
    int32 processMode;
    int32 symbolicSampleSize;
    int32 maxSamplesPerBlock;
    SampleRate sampleRate;
};

struct AudioBusBuffers
{
    int32 numChannels;
    uint64 silenceFlags; // bit c: channel c is all zeros
    union
    {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

struct Chord
{
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

struct FrameRate
{
    uint32 framesPerSecond;
    uint32 flags;
};

struct ProcessContext
{
    uint32 state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    double projectTimeMusic;
    double barPositionMusic;
    double cycleStartMusic;
    double cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

struct NoteOnEvent
{
    int16 channel;
    int16 pitch;    // 0 to 127
    float tuning;   // cents
    float velocity; // 0 to 1
    int32 length;   // frames; a note-off follows all the same
    int32 noteId;   // -1: none
};

struct NoteOffEvent
{
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    float tuning;
};

struct DataEvent
{
    static constexpr uint32 kMidiSysEx = 0;
    uint32 size;
    uint32 type;
    const uint8* bytes;
};

struct PolyPressureEvent
{
    int16 channel;
    int16 pitch;
    float pressure; // 0 to 1
    int32 noteId;
};

struct NoteExpressionValueEvent
{
    uint32 typeId;
    int32 noteId;
    double value;
};

struct NoteExpressionTextEvent
{
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};

struct ChordEvent
{
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

struct ScaleEvent
{
    int16 root;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

struct LegacyMIDICCOutEvent
{
    uint8 controlNumber;
    std::int8_t channel;
    std::int8_t value;
    std::int8_t value2;
};

struct Event
{
    enum EventTypes : uint16
    {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        kLegacyMIDICCOutEvent = 65535,
    };
    static constexpr uint16 kIsLive = 1 << 0;

    int32 busIndex;
    int32 sampleOffset; // frames from the block's start
    double ppqPosition;
    uint16 flags;
    uint16 type;
    union
    {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

class IEventList : public FUnknown
{
public:
    static constexpr Uid iid = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
    virtual int32 getEventCount() = 0;
    // Copies event `index` into `e`.
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
};

class IParamValueQueue : public FUnknown
{
public:
    static constexpr Uid iid = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};

class IParameterChanges : public FUnknown
{
public:
    static constexpr Uid iid = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32 getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
};

struct ProcessData
{
    int32 processMode;
    int32 symbolicSampleSize;
    int32 numSamples;
    int32 numInputs;
    int32 numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;  // may be null
    IParameterChanges* outputParameterChanges; // may be null
    IEventList* inputEvents;                   // may be null
    IEventList* outputEvents;                  // may be null
    ProcessContext* processContext;            // may be null
};

// Not derived from IPluginBase: it is queried from the component.
class IAudioProcessor : public FUnknown
{
public:
    static constexpr Uid iid = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                       SpeakerArrangement* outputs, int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32 getTailSamples() = 0;
};

class IProcessContextRequirements : public FUnknown
{
public:
    static constexpr Uid iid = makeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
    virtual uint32 getProcessContextRequirements() = 0;
};

// -------------------------------------------------------------------------------------------
// The controller, and what a host hands it

struct ParameterInfo
{
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

class IComponentHandler : public FUnknown
{
public:
    static constexpr Uid iid = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;
};

class IPlugView; // never made here: createView answers null

class IEditController : public IPluginBase
{
public:
    static constexpr Uid iid = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                          String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string,
                                          ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    // `name` may be null.
    virtual IPlugView* createView(FIDString name) = 0;
};

class IHostApplication : public FUnknown
{
public:
    static constexpr Uid iid = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
    virtual tresult getName(String128 name) = 0;
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
};

// Interfaces hosts ask for and an instrument without them refuses; only their ids are needed.
constexpr Uid kIEditController2 = makeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
constexpr Uid kIMidiMapping = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
constexpr Uid kIConnectionPoint = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
constexpr Uid kIUnitInfo = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
constexpr Uid kIPlugView = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
constexpr Uid kIAudioPresentationLatency = makeUid(0x309ECE78, 0xEB7D4FAE, 0x8B2225D9, 0x09FD08B6);

// The category a factory lists an audio module's class under, as it lists Quelbor's.
constexpr const char* kVstAudioEffectClass = "Audio Module Class";

// -------------------------------------------------------------------------------------------
// The byte order of ids, on the example of IComponent, as Linux and Windows store it.
static_assert(sameUid(makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802, false),
                      Uid{{0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01, 0x92, 0x8E, 0xBB, 0xEE,
                           0x25, 0x69, 0x78, 0x02}}),
              "ids are the words' bytes, most significant first, outside Windows");
static_assert(sameUid(makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802, true),
                      Uid{{0x31, 0xFF, 0x31, 0xE8, 0xD5, 0xF2, 0x01, 0x43, 0x92, 0x8E, 0xBB, 0xEE,
                           0x25, 0x69, 0x78, 0x02}}),
              "ids are in GUID order under Windows");
static_assert(sameUid(makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB, true),
                      Uid{{0x50, 0xB6, 0x07, 0x00, 0x4B, 0xF2, 0x0B, 0x4C, 0xA4, 0x64, 0xED, 0xB9,
                           0xF0, 0x0B, 0x2A, 0xBB}}),
              "IPluginFactory2 in GUID order");
static_assert(FUnknown::iid.bytes[8] == 0xC0 && FUnknown::iid.bytes[15] == 0x46,
              "FUnknown's id is the same in both orders");

// Each interface is one vtable pointer, with its methods after its base's.
static_assert(sizeof(FUnknown) == sizeof(void*), "an interface holds only its vtable pointer");
static_assert(sizeof(IEditController) == sizeof(void*), "an interface holds only its vtable");

// The records, the same on every 64-bit target.
static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, flags) == 448, "");
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, name) == 52, "");
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116 &&
                  offsetof(PClassInfo2, subCategories) == 120 &&
                  offsetof(PClassInfo2, vendor) == 248 && offsetof(PClassInfo2, version) == 312 &&
                  offsetof(PClassInfo2, sdkVersion) == 376,
              "");
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, name) == 52 &&
                  offsetof(PClassInfoW, classFlags) == 180 &&
                  offsetof(PClassInfoW, subCategories) == 184 &&
                  offsetof(PClassInfoW, vendor) == 312 && offsetof(PClassInfoW, version) == 440 &&
                  offsetof(PClassInfoW, sdkVersion) == 568,
              "");
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, name) == 12 &&
                  offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272,
              "");
static_assert(sizeof(RoutingInfo) == 12, "");
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16, "");
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
                  offsetof(AudioBusBuffers, channelBuffers32) == 16,
              "");
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 &&
                  offsetof(ProcessData, outputs) == 32 &&
                  offsetof(ProcessData, inputParameterChanges) == 40 &&
                  offsetof(ProcessData, inputEvents) == 56 &&
                  offsetof(ProcessData, processContext) == 72,
              "");
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, tempo) == 72 &&
                  offsetof(ProcessContext, chord) == 88 &&
                  offsetof(ProcessContext, frameRate) == 96 &&
                  offsetof(ProcessContext, samplesToNextClock) == 104,
              "");
static_assert(sizeof(NoteOnEvent) == 20 && offsetof(NoteOnEvent, velocity) == 8 &&
                  offsetof(NoteOnEvent, noteId) == 16,
              "");
static_assert(sizeof(NoteOffEvent) == 16 && offsetof(NoteOffEvent, velocity) == 4 &&
                  offsetof(NoteOffEvent, tuning) == 12,
              "");
static_assert(sizeof(DataEvent) == 16 && offsetof(DataEvent, bytes) == 8, "");
static_assert(sizeof(PolyPressureEvent) == 12 && offsetof(PolyPressureEvent, pressure) == 4, "");
static_assert(sizeof(NoteExpressionTextEvent) == 24, "");
static_assert(sizeof(ChordEvent) == 16 && sizeof(ScaleEvent) == 16, "");
static_assert(sizeof(Event) == 48 && offsetof(Event, sampleOffset) == 4 &&
                  offsetof(Event, flags) == 16 && offsetof(Event, type) == 18 &&
                  offsetof(Event, noteOn) == 24,
              "");
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, stepCount) == 772 &&
                  offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
                  offsetof(ParameterInfo, flags) == 788,
              "");
static_assert(sizeof(String128) == 256 && sizeof(TBool) == 1, "");
} // namespace vst3
