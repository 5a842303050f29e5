// The component, processor and controller as hosts call them, in order and out of it: the buses
// and arrangements offered, the answers of an instrument with no parameters and no editor, and a
// defined result, never a crash or a write outside the host's buffers, for every call a host
// should not make.
#include "tests/support/GuardedBuffer.h"
#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"
#include "tests/vst3/Vst3Fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace vst3;

namespace
{
// The one block length of these tests: buffers, process records and most setups use it, and the
// case of a block longer than agreed sets up kFrames - 1, that is 511, and then plays 512.
constexpr int32 kFrames = 512;

struct BusCase
{
    std::string name;
    MediaType type;
    BusDirection dir;
    int32 index;
    int32 busCount; // of the type and direction
    // Expected from getBusInfo and activateBus alike, so a bus that cannot be described cannot be
    // activated either.
    tresult result;
    // Compared, like busName, only when result is kResultOk; the refused rows fill them with 0 and
    // an empty name.
    int32 channels;
    const char* busName;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// row's type. Without it a failure would show the row as raw bytes.
void PrintTo(const BusCase& row, std::ostream* out)
{
    *out << row.name;
}

class Vst3Buses : public testing::TestWithParam<BusCase>
{
};

TEST_P(Vst3Buses, AreOneStereoOutputAndOneEventInput)
{
    const BusCase& row = GetParam();
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Plugin plugin(module, kTestHostName);
    EXPECT_EQ(plugin.component()->getBusCount(row.type, row.dir), row.busCount);
    BusInfo info{};
    // An assertion that ends the row, since the fields of info mean nothing when the answer is not
    // the expected one.
    ASSERT_EQ(plugin.component()->getBusInfo(row.type, row.dir, row.index, info), row.result);
    EXPECT_EQ(plugin.component()->activateBus(row.type, row.dir, row.index, 1), row.result);
    // A refused bus has been checked in full by now: its count, its description and its
    // activation.
    if (row.result != kResultOk)
        return;
    EXPECT_EQ(info.mediaType, row.type);
    EXPECT_EQ(info.direction, row.dir);
    EXPECT_EQ(info.channelCount, row.channels);
    // utf8Of reads up to the terminator, so this also relies on the plug-in ending the name within
    // its array.
    EXPECT_EQ(utf8Of(info.name), row.busName);
    EXPECT_EQ(info.busType, kMain);
    EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
}

// Each refused row changes one thing about a bus that exists: its direction, its index (one past
// the end, or -1) or its media type. Audio and event are 0 and 1, so 2 is the first value that
// names no type.
INSTANTIATE_TEST_SUITE_P(
    Buses, Vst3Buses,
    testing::Values(BusCase{"AudioOutput", kAudio, kOutput, 0, 1, kResultOk, 2, "Output"},
                    BusCase{"EventInput", kEvent, kInput, 0, 1, kResultOk, 16, "Notes"},
                    BusCase{"NoAudioInput", kAudio, kInput, 0, 0, kInvalidArgument, 0, ""},
                    BusCase{"NoEventOutput", kEvent, kOutput, 0, 0, kInvalidArgument, 0, ""},
                    BusCase{"NoSecondAudioOutput", kAudio, kOutput, 1, 1, kInvalidArgument, 0, ""},
                    BusCase{"NoSecondEventInput", kEvent, kInput, 1, 1, kInvalidArgument, 0, ""},
                    BusCase{"NoNegativeIndex", kAudio, kOutput, -1, 1, kInvalidArgument, 0, ""},
                    BusCase{"NoThirdMediaType", 2, kInput, 0, 0, kInvalidArgument, 0, ""}),
    RowName());

struct ArrangementCase
{
    std::string name;
    std::vector<SpeakerArrangement> inputs;
    std::vector<SpeakerArrangement> outputs;
    // Sends a null array while the count stays outputs.size(): NullOutputs announces one bus and
    // gives nowhere to read it from.
    bool nullOutputs;
    tresult result;
};

void PrintTo(const ArrangementCase& row, std::ostream* out)
{
    *out << row.name;
}

class Vst3Arrangements : public testing::TestWithParam<ArrangementCase>
{
};

// Only no input and one stereo output is taken; whatever is asked, the output stays stereo.
TEST_P(Vst3Arrangements, OnlyStereoOutIsTaken)
{
    // A copy, because data() on the const row would give pointers to const elements, while the
    // call is handed arrays it may write to.
    ArrangementCase row = GetParam();
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Plugin plugin(module, kTestHostName);
    // No inputs go over as a null pointer with a count of 0, which the accepted StereoOut row
    // shows to be valid.
    EXPECT_EQ(
        plugin.processor()->setBusArrangements(
            row.inputs.empty() ? nullptr : row.inputs.data(), static_cast<int32>(row.inputs.size()),
            row.nullOutputs ? nullptr : row.outputs.data(), static_cast<int32>(row.outputs.size())),
        row.result);
    // Starts as a value other than kStereo, so that a getBusArrangement that answers kResultOk
    // without writing is caught.
    SpeakerArrangement now = 0;
    // Asked after refused proposals as well as after the accepted one: a refusal must not leave
    // the proposed arrangement behind.
    EXPECT_EQ(plugin.processor()->getBusArrangement(kOutput, 0, now), kResultOk);
    EXPECT_EQ(now, kStereo);
    EXPECT_EQ(plugin.processor()->getBusArrangement(kInput, 0, now), kInvalidArgument);
    EXPECT_EQ(plugin.processor()->getBusArrangement(kOutput, 1, now), kInvalidArgument);
}

// A speaker arrangement has one bit for each speaker: 0x37 is 110111 in binary, five bits set,
// hence FiveChannels. The two-output and stereo-input rows show that the number of buses counts,
// not just what the first output asks for.
INSTANTIATE_TEST_SUITE_P(
    Arrangements, Vst3Arrangements,
    testing::Values(ArrangementCase{"StereoOut", {}, {kStereo}, false, kResultTrue},
                    ArrangementCase{"MonoOut", {}, {kMono}, false, kResultFalse},
                    ArrangementCase{"NoOutput", {}, {}, false, kResultFalse},
                    ArrangementCase{
                        "TwoStereoOutputs", {}, {kStereo, kStereo}, false, kResultFalse},
                    ArrangementCase{"StereoInAndOut", {kStereo}, {kStereo}, false, kResultFalse},
                    ArrangementCase{"NullOutputs", {}, {kStereo}, true, kResultFalse},
                    ArrangementCase{"FiveChannels", {}, {0x37}, false, kResultFalse}),
    RowName());

TEST(Vst3Processor, Takes32BitSamplesAndHasNoLatencyTailOrContext)
{
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Plugin plugin(module, kTestHostName);
    EXPECT_EQ(plugin.processor()->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(plugin.processor()->canProcessSampleSize(kSample64), kResultFalse);
    EXPECT_EQ(plugin.processor()->getLatencySamples(), 0u);
    EXPECT_EQ(plugin.processor()->getTailSamples(), 0u);
    void* requirements = nullptr;
    // Has to succeed before the cast below, which would otherwise call through a null pointer.
    ASSERT_EQ(
        plugin.component()->queryInterface(IProcessContextRequirements::iid.data(), &requirements),
        kResultOk);
    EXPECT_EQ(
        static_cast<IProcessContextRequirements*>(requirements)->getProcessContextRequirements(),
        0u);
    // queryInterface hands out a counted reference, which the test has to give back itself; plugin
    // knows nothing of it.
    releaseHeld(requirements);
    TUID controllerId{};
    // Component and controller are one object here, so there is no separate controller class to
    // name, and the host is told so with kResultFalse.
    EXPECT_EQ(plugin.component()->getControllerClassId(controllerId), kResultFalse);
    EXPECT_EQ(plugin.component()->setIoMode(0), kResultOk);
    RoutingInfo in{}, out{};
    EXPECT_EQ(plugin.component()->getRoutingInfo(in, out), kResultFalse);
}

// A stream that holds nothing and counts what is asked of it.
class CountingStream final : public HostObject<IBStream>
{
public:
    // Counts the call before looking at the pointer, so a call that passes no place for the byte
    // count is noticed too. The other three methods do the same.
    tresult read(void*, int32, int32* numBytesRead) override
    {
        ++calls;
        if (numBytesRead != nullptr)
            *numBytesRead = 0;
        return kResultFalse;
    }
    tresult write(void*, int32, int32* numBytesWritten) override
    {
        ++calls;
        if (numBytesWritten != nullptr)
            *numBytesWritten = 0;
        return kResultFalse;
    }
    // Succeeds, unlike read and write, as position 0 is a valid place in an empty stream.
    tresult seek(int64, int32, int64* result) override
    {
        ++calls;
        if (result != nullptr)
            *result = 0;
        return kResultOk;
    }
    tresult tell(int64* pos) override
    {
        ++calls;
        if (pos != nullptr)
            *pos = 0;
        return kResultOk;
    }

    // The sum over all four methods; the state test needs it to stay 0, so even a harmless tell
    // would fail it.
    int calls = 0;
};

// There is no state: a stream is left as it is, and no stream at all is an invalid argument, for
// the component's and the controller's calls alike.
TEST(Vst3State, NothingIsReadOrWrittenAndNullStreamsAreInvalid)
{
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Plugin plugin(module, kTestHostName);
    // The five calls share one signature once wrapped, so each goes through the same four checks.
    // The lambdas refer to plugin and must not outlive it.
    const std::vector<std::pair<const char*, std::function<tresult(IBStream*)>>> calls = {
        {"component setState", [&](IBStream* s) { return plugin.component()->setState(s); }},
        {"component getState", [&](IBStream* s) { return plugin.component()->getState(s); }},
        {"controller setComponentState",
         [&](IBStream* s) { return plugin.controller()->setComponentState(s); }},
        {"controller setState", [&](IBStream* s) { return plugin.controller()->setState(s); }},
        {"controller getState", [&](IBStream* s) { return plugin.controller()->getState(s); }},
    };
    for (const auto& [name, call] : calls)
    {
        // A new stream for each call, so that neither the call count nor the references of one row
        // carry over into the next.
        CountingStream stream;
        EXPECT_EQ(call(&stream), kResultOk) << name;
        EXPECT_EQ(stream.calls, 0) << name;
        // The one reference is the test's own: the plug-in kept none after the call returned.
        EXPECT_EQ(stream.references(), 1u) << name;
        EXPECT_EQ(call(nullptr), kInvalidArgument) << name;
    }
}

TEST(Vst3Controller, HasNoParametersAndNoEditor)
{
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Plugin plugin(module, kTestHostName);
    IEditController* controller = plugin.controller();
    EXPECT_EQ(controller->getParameterCount(), 0);
    ParameterInfo info{};
    // With a count of 0, index 0 is already one past the end.
    EXPECT_EQ(controller->getParameterInfo(0, info), kInvalidArgument);
    String128 text{};
    EXPECT_EQ(controller->getParamStringByValue(0, 0.5, text), kResultFalse);
    ParamValue value = 0.0;
    EXPECT_EQ(controller->getParamValueByString(0, text, value), kResultFalse);
    // Conversion without a parameter hands the value back unchanged. 0.25 and 0.75 are exact in
    // binary, so comparing for equality is sound.
    EXPECT_EQ(controller->normalizedParamToPlain(0, 0.25), 0.25);
    EXPECT_EQ(controller->plainParamToNormalized(0, 0.75), 0.75);
    EXPECT_EQ(controller->getParamNormalized(0), 0.0);
    EXPECT_EQ(controller->setParamNormalized(0, 0.5), kResultFalse);
    // Neither a null view name nor a real one yields a view, and the null name must not be read.
    EXPECT_EQ(controller->createView(nullptr), nullptr);
    EXPECT_EQ(controller->createView("editor"), nullptr);
}

// A plug-in reads its host's name into a String128: the name the host's user gave it, cut to the
// 127 characters that leave room for the terminator.
TEST(Vst3HostApplication, AnswersTheNameItsUserGave)
{
    // A String128 holds 128 characters: of the 200 given, 127 remain and the last place goes to
    // the terminator. The empty name has to come back as a terminator alone.
    const struct
    {
        std::string given;
        std::string answered;
    } rows[] = {
        {"quelbor-render", "quelbor-render"},
        {"", ""},
        {std::string(200, 'x'), std::string(127, 'x')},
    };
    for (const auto& row : rows)
    {
        Vst3HostApplication application(row.given);
        String128 name;
        // Filled with a character other than 0, so that a terminator found below must have been
        // written by getName and not have lain there by chance.
        std::fill(std::begin(name), std::end(name), char16{'?'});
        ASSERT_EQ(application.getName(name), kResultOk);
        const auto end = std::find(std::begin(name), std::end(name), char16{0});
        // Stops before a string is built from an array without an end.
        ASSERT_NE(end, std::end(name)) << row.given.size() << " characters: no terminator";
        EXPECT_EQ(std::string(std::begin(name), end), row.answered);
    }
}

// Ardour initializes and terminates one object as component and as controller: only the last
// terminate lets go of the handler, and a terminate with nothing to undo is refused.
TEST(Vst3Instance, InitializeAndTerminateTwiceAreHarmless)
{
    // The order of these declarations matters: locals are destroyed in reverse, so the controller
    // is released before the handler and application it may refer to, and before the module
    // holding its code is unloaded.
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3HostApplication application(kTestHostName);
    Vst3ComponentHandler handler;
    Vst3Ptr<IEditController> controller;
    ASSERT_EQ(module.factory()->createInstance(quelbor_vst3::kClassId.data(),
                                               IEditController::iid.data(), controller.out()),
              kResultOk);
    // Nothing has been initialized yet, so there is nothing to undo.
    EXPECT_EQ(controller->terminate(), kResultFalse);
    EXPECT_EQ(controller->initialize(&application), kResultOk);
    EXPECT_EQ(controller->initialize(&application), kResultOk);
    EXPECT_EQ(controller->setComponentHandler(&handler), kResultOk);
    // One reference is the test's, the other the instance's.
    EXPECT_EQ(handler.references(), 2u);
    EXPECT_EQ(controller->terminate(), kResultOk);
    // One of two initializes is undone, so the instance is still in use and keeps its handler.
    // Letting go here would leave the half that is still initialized without one.
    EXPECT_EQ(handler.references(), 2u);
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(handler.references(), 1u);
    // Both initializes are used up: a third terminate is refused like the one before the first
    // initialize, and must not push the count below zero.
    EXPECT_EQ(controller->terminate(), kResultFalse);
    // A full terminate is not final: the same object can be initialized again.
    EXPECT_EQ(controller->initialize(&application), kResultOk);
    EXPECT_EQ(controller->terminate(), kResultOk);
    // reset returns the count its release gave; 0 means this was the last reference, so nothing
    // inside the instance still holds it.
    EXPECT_EQ(controller.reset(), 0u);
    EXPECT_EQ(application.references(), 1u);
    EXPECT_EQ(handler.calls, 0);
}

// Set up and torn down as Ardour does it, the instance lets go of everything the host gave and
// is freed by the host's last release.
TEST(Vst3Instance, TearDownReleasesEverything)
{
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Plugin plugin(module, kTestHostName);
    // Already 2 before start: the handler is handed over while the plug-in is being set up, not
    // when it is activated.
    EXPECT_EQ(plugin.componentHandler().references(), 2u);
    plugin.start(48000.0, kFrames);
    // Closed while started, with no stop before it, and the last release still has to give 0.
    EXPECT_EQ(plugin.close(), 0u);
    EXPECT_EQ(plugin.componentHandler().references(), 1u);
    EXPECT_EQ(plugin.hostApplication().references(), 1u);
}

// A process call's record as a host fills it, for a 512-frame block into `left` and `right`.
struct ProcessCall
{
    // The record points into itself: data.outputs to output, output.channelBuffers32 to channels,
    // data.inputEvents to events. A copy would still point at the members of the original, so it
    // is passed by reference. The misuse cases start from this valid record and spoil one member
    // each.
    ProcessCall(float* left, float* right)
    {
        channels[0] = left;
        channels[1] = right;
        output.numChannels = 2;
        output.channelBuffers32 = channels;
        data.symbolicSampleSize = kSample32;
        data.numSamples = kFrames;
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputEvents = &events;
        Event note{};
        note.type = Event::kNoteOnEvent;
        // Not at frame 0, so the note begins inside the block.
        note.sampleOffset = 3;
        note.noteOn = {0, 69, 0.0f, 0.8f, 0, -1};
        events.addEvent(note);
    }

    float* channels[2];
    AudioBusBuffers output{};
    ProcessData data{};
    Vst3EventList events;
};

// One call out of order or with bad arguments. The test prepares the plug-in and the record, call
// does the deed, and the test compares its answer and looks at the buffers.
struct MisuseCase
{
    std::string name;
    // Whether the test starts the plug-in at 44100 for blocks of kFrames before the call; a case
    // that needs another setup leaves this false and starts it itself.
    bool started;
    std::function<tresult(Vst3Plugin&, ProcessCall&)> call;
    tresult result;
    // True asks for all 512 frames in both channels, false for none at all; a block written in
    // part fails either way.
    bool writes; // into the host's buffers
};

void PrintTo(const MisuseCase& row, std::ostream* out)
{
    *out << row.name;
}

// Has the signature of MisuseCase::call, so a row that needs no change to the record names it
// directly.
tresult process(Vst3Plugin& plugin, ProcessCall& call)
{
    return plugin.processor()->process(call.data);
}

// A setupProcessing of 32-bit samples at `rate` for blocks of up to `maxBlock` frames, made
// while inactive.
MisuseCase setupCase(std::string name, double rate, int32 maxBlock, tresult result)
{
    // Rate and block size are captured by value, because the lambda runs long after this function
    // has returned.
    return {std::move(name), false,
            [rate, maxBlock](Vst3Plugin& plugin, ProcessCall&)
            {
                ProcessSetup setup{kRealtime, kSample32, maxBlock, rate};
                return plugin.processor()->setupProcessing(setup);
            },
            result, false};
}

// The results fall into groups: kNotInitialized when the instance is not active, kInvalidArgument
// for a record or setup that cannot be used, kResultFalse for a valid setup at the wrong time, and
// kResultOk without writing where there is nothing to fill. The rate 1e300 is finite as a double
// but far above the largest float, about 3.4e38.
std::vector<MisuseCase> misuseCases()
{
    return {
        {"ProcessBeforeSetActive", false, process, kNotInitialized, false},
        {"ProcessAfterSetActiveOff", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             plugin.stop();
             return process(plugin, call);
         },
         kNotInitialized, false},
        {"ProcessAsAgreed", true, process, kResultOk, true},
        {"ProcessWithANullEventList", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             call.data.inputEvents = nullptr;
             return process(plugin, call);
         },
         kResultOk, true},
        {"ProcessWithoutSetProcessing", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             // Activation decides whether a block is rendered, not setProcessing: the instance is
             // still active, so the block is played in full.
             plugin.processor()->setProcessing(0);
             return process(plugin, call);
         },
         kResultOk, true},
        {"SixtyFourBitSamplesWhen32WereAgreed", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             // Taken at its word, the record would have 512 samples of 8 bytes, 4096 bytes,
             // written into buffers of 2048; it has to be refused before the first sample.
             call.data.symbolicSampleSize = kSample64;
             return process(plugin, call);
         },
         kInvalidArgument, false},
        {"NegativeFrameCount", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             call.data.numSamples = -5;
             return process(plugin, call);
         },
         kInvalidArgument, false},
        {"OneChannelOutput", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             call.output.numChannels = 1;
             return process(plugin, call);
         },
         kInvalidArgument, false},
        {"NullChannelPointer", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             // Only the right pointer is null, yet the left buffer must stay untouched too, so
             // both pointers have to be checked before either channel is written.
             call.channels[1] = nullptr;
             return process(plugin, call);
         },
         kInvalidArgument, false},
        {"NullChannelArray", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             call.output.channelBuffers32 = nullptr;
             return process(plugin, call);
         },
         kInvalidArgument, false},
        {"NoOutputBus", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             call.data.numOutputs = 0;
             return process(plugin, call);
         },
         kResultOk, false},
        {"OutputBusOfNoChannels", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             // No channels means nothing to fill and is accepted, whereas the single channel of
             // OneChannelOutput is refused.
             call.output.numChannels = 0;
             return process(plugin, call);
         },
         kResultOk, false},
        {"NullOutputBuses", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             // The count still says one bus. A missing bus array is taken as no output, while a
             // bus whose channel array is missing is an error.
             call.data.outputs = nullptr;
             return process(plugin, call);
         },
         kResultOk, false},
        {"NoFrames", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             call.data.numSamples = 0;
             return process(plugin, call);
         },
         kResultOk, false},
        {"SetupProcessingWhileActive", true,
         [](Vst3Plugin& plugin, ProcessCall&)
         {
             // The setup itself would be valid; it is refused for its timing alone, hence
             // kResultFalse and not kInvalidArgument.
             ProcessSetup setup{kRealtime, kSample32, kFrames, 48000.0};
             return plugin.processor()->setupProcessing(setup);
         },
         kResultFalse, false},
        {"SetupProcessingFor64BitSamples", false,
         [](Vst3Plugin& plugin, ProcessCall&)
         {
             ProcessSetup setup{kRealtime, kSample64, kFrames, 48000.0};
             return plugin.processor()->setupProcessing(setup);
         },
         kInvalidArgument, false},
        {"SetupProcessingAtNoRate", false,
         [](Vst3Plugin& plugin, ProcessCall&)
         {
             ProcessSetup setup{kRealtime, kSample32, kFrames, 0.0};
             return plugin.processor()->setupProcessing(setup);
         },
         kInvalidArgument, false},
        {"SetupProcessingAtANaNRate", false,
         [](Vst3Plugin& plugin, ProcessCall&)
         {
             // Every ordered comparison with NaN is false, so a check that only asks whether the
             // rate is at or below 0 would let it through.
             ProcessSetup setup{kRealtime, kSample32, kFrames,
                                std::numeric_limits<double>::quiet_NaN()};
             return plugin.processor()->setupProcessing(setup);
         },
         kInvalidArgument, false},
        setupCase("SetupProcessingAtANegativeRate", -1.0, kFrames, kInvalidArgument),
        setupCase("SetupProcessingAtAnInfiniteRate", std::numeric_limits<double>::infinity(),
                  kFrames, kInvalidArgument),
        setupCase("SetupProcessingAtARateNoFloatHolds", 1e300, kFrames, kInvalidArgument),
        setupCase("SetupProcessingForBlocksOfNoFrames", 48000.0, 0, kInvalidArgument),
        setupCase("SetupProcessingForANegativeBlockMaximum", 48000.0, -1, kInvalidArgument),
        setupCase("SetupProcessingForBlocksOfOneFrame", 48000.0, 1, kResultOk),
        {"ProcessALongerBlockThanSetUp", false,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             // Agrees on at most 511 frames, so the record's 512 are one too many.
             plugin.start(44100.0, kFrames - 1);
             return process(plugin, call);
         },
         kInvalidArgument, false},
        {"ProcessAfterTerminate", true,
         [](Vst3Plugin& plugin, ProcessCall& call)
         {
             // The component's terminate and the controller's: one object, initialized twice.
             EXPECT_EQ(plugin.component()->terminate(), kResultOk);
             // Two terminates answer the two initializes. The instance is still active when they
             // come, and it must then refuse to process instead of playing on.
             EXPECT_EQ(plugin.controller()->terminate(), kResultOk);
             return process(plugin, call);
         },
         kNotInitialized, false},
        {"SetProcessingBeforeSetActive", false,
         [](Vst3Plugin& plugin, ProcessCall&) { return plugin.processor()->setProcessing(1); },
         kNotInitialized, false},
        {"SetActiveTwice", true,
         [](Vst3Plugin& plugin, ProcessCall&) { return plugin.component()->setActive(1); },
         kResultOk, false},
        {"SetActiveOffWhenInactive", false,
         [](Vst3Plugin& plugin, ProcessCall&) { return plugin.component()->setActive(0); },
         kResultOk, false},
    };
}

class Vst3Misuse : public testing::TestWithParam<MisuseCase>
{
};

// The outputs lie against guard pages and hold NaN beforehand: a refused call leaves them as
// they were, an accepted one writes every frame.
TEST_P(Vst3Misuse, GetsADefinedResultWithinTheHostsBuffers)
{
    const MisuseCase& row = GetParam();
    // A guard page lies on one side of a buffer at a time: the start edge catches a write before
    // the first frame, the end edge one after the last. Each turn loads a new instance, as the
    // case may have left the old one stopped or terminated.
    for (GuardedEdge edge : {GuardedEdge::start, GuardedEdge::end})
    {
        Vst3Module module(QUELBOR_VST3_BUNDLE);
        Vst3Plugin plugin(module, kTestHostName);
        if (row.started)
            plugin.start(44100.0, kFrames);
        GuardedBuffer<float> left(kFrames, edge);
        GuardedBuffer<float> right(kFrames, edge);
        // NaN marks a frame as unwritten; zero would not do, because silence is a valid output.
        std::fill(left.begin(), left.end(), std::numeric_limits<float>::quiet_NaN());
        std::fill(right.begin(), right.end(), std::numeric_limits<float>::quiet_NaN());
        ProcessCall call(left.data(), right.data());
        EXPECT_EQ(row.call(plugin, call), row.result);
        for (const GuardedBuffer<float>* buffer : {&left, &right})
        {
            const auto written = std::count_if(buffer->begin(), buffer->end(),
                                               [](float sample) { return !std::isnan(sample); });
            EXPECT_EQ(written, row.writes ? kFrames : 0);
        }
        // However the call went, the host's last release must still free the instance, even where
        // the case itself has already terminated it.
        EXPECT_EQ(plugin.close(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, Vst3Misuse, testing::ValuesIn(misuseCases()), RowName());

// An event list that makes a call on the instance reading it when the plug-in first asks for its
// count: a host that breaks the threading rules from inside the block, which is what a call from
// another thread at that moment would do, made deterministic. It lists ProcessCall's one note.
class IntrudingEvents final : public HostObject<IEventList>
{
public:
    // Keeps a reference to the plug-in, not a copy, so the list has to be gone before the plug-in
    // is.
    IntrudingEvents(Vst3Plugin& plugin, std::function<void(Vst3Plugin&)> intrusion)
        : plugin(plugin), intrusion(std::move(intrusion))
    {
    }

    int32 getEventCount() override
    {
        if (!intruded)
        {
            // Set before the intrusion runs, so that a count asked for again in the meantime
            // cannot set it off a second time.
            intruded = true;
            intrusion(plugin);
        }
        return 1;
    }
    tresult getEvent(int32 index, Event& e) override
    {
        // Built only for the note in its event list; the null channels are never used. Taking the
        // note from ProcessCall keeps it identical to the one the undisturbed instance gets.
        ProcessCall reference(nullptr, nullptr);
        return reference.events.getEvent(index, e);
    }
    // The list is fixed, so nothing can be added to it.
    tresult addEvent(Event&) override { return kResultFalse; }

private:
    Vst3Plugin& plugin;
    std::function<void(Vst3Plugin&)> intrusion;
    bool intruded = false;
};

struct Intrusion
{
    std::string name;
    // Carries its own expectations, since its answer is given in the middle of another call and
    // cannot be returned to the test.
    std::function<void(Vst3Plugin&)> call;
};

void PrintTo(const Intrusion& row, std::ostream* out)
{
    *out << row.name;
}

// Every intruding call is answered with kResultFalse, also those that are valid between blocks.
std::vector<Intrusion> intrusions()
{
    return {
        {"SetActiveOff",
         [](Vst3Plugin& plugin) { EXPECT_EQ(plugin.component()->setActive(0), kResultFalse); }},
        {"SetActiveOffAndOn",
         [](Vst3Plugin& plugin)
         {
             EXPECT_EQ(plugin.component()->setActive(0), kResultFalse);
             // Outside a block, setActive(1) on an active instance is accepted, as SetActiveTwice
             // shows; during one it is refused like the rest.
             EXPECT_EQ(plugin.component()->setActive(1), kResultFalse);
         }},
        {"SetupProcessing",
         [](Vst3Plugin& plugin)
         {
             // Differs from the running setup in rate and block size: had it been taken, the next
             // block of 512 frames would exceed the maximum of 8.
             ProcessSetup setup{kRealtime, kSample32, 8, 96000.0};
             EXPECT_EQ(plugin.processor()->setupProcessing(setup), kResultFalse);
         }},
        {"TerminateBoth",
         [](Vst3Plugin& plugin)
         {
             // Both halves have to refuse, as either could otherwise use up an initialize that
             // close still has to undo.
             EXPECT_EQ(plugin.component()->terminate(), kResultFalse);
             EXPECT_EQ(plugin.controller()->terminate(), kResultFalse);
         }},
        {"Process",
         [](Vst3Plugin& plugin)
         {
             // The inner call gets buffers and events of its own, so nothing it does can be
             // mistaken for the outer block's output.
             GuardedBuffer<float> left(kFrames, GuardedEdge::end);
             GuardedBuffer<float> right(kFrames, GuardedEdge::end);
             // A plain number instead of NaN, because the check below compares for equality and
             // NaN equals nothing, not even itself.
             std::fill(left.begin(), left.end(), 0.5f);
             std::fill(right.begin(), right.end(), 0.5f);
             ProcessCall inner(left.data(), right.data());
             EXPECT_EQ(process(plugin, inner), kResultFalse);
             EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](float s) { return s == 0.5f; }));
         }},
    };
}

class Vst3Intrusion : public testing::TestWithParam<Intrusion>
{
};

// Two blocks, a note in the first, played by an instance that a call intrudes on and by one left
// alone: the call is refused, and both blocks come out the same from both, every frame written.
TEST_P(Vst3Intrusion, DuringProcessChangesNothing)
{
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    // Indexed by the bool intrude: heard[1] comes from the instance intruded on, heard[0] from the
    // one left alone.
    std::vector<float> heard[2];
    for (bool intrude : {true, false})
    {
        Vst3Plugin plugin(module, kTestHostName);
        plugin.start(44100.0, kFrames);
        IntrudingEvents intruding(plugin, GetParam().call);
        for (int block = 0; block < 2; ++block)
        {
            std::vector<float> left(kFrames, std::numeric_limits<float>::quiet_NaN());
            // Copies left, so both channels start as NaN.
            std::vector<float> right(left);
            ProcessCall call(left.data(), right.data());
            // The second block has no events: what it plays comes from the first block's note, and
            // so shows whether the intrusion disturbed the state kept between blocks.
            if (block == 1)
                call.data.inputEvents = nullptr;
            else if (intrude)
                call.data.inputEvents = &intruding;
            EXPECT_EQ(process(plugin, call), kResultOk) << "block " << block;
            // Left and then right for each block, which gives 2 x 2 x 512 = 2048 samples for each
            // instance.
            heard[intrude].insert(heard[intrude].end(), left.begin(), left.end());
            heard[intrude].insert(heard[intrude].end(), right.begin(), right.end());
        }
        EXPECT_EQ(plugin.close(), 0u);
    }
    // Checking one instance is enough, since the bit comparison that follows holds the other to
    // the same samples.
    EXPECT_TRUE(
        std::none_of(heard[0].begin(), heard[0].end(), [](float s) { return std::isnan(s); }));
    EXPECT_TRUE(sameBits(heard[1], heard[0]));
}

INSTANTIATE_TEST_SUITE_P(Calls, Vst3Intrusion, testing::ValuesIn(intrusions()), RowName());
} // namespace
