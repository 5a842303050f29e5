// The plug-in's answers to host requests, asked through its AEffect dispatcher.
#include "tests/plugin/ModuleFixture.h"
#include "tests/support/ExpectedSine.h"
#include "tests/support/SameBits.h"
#include "tests/support/SentinelBuffers.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr unsigned char kPattern = 0xA5;

// A host buffer larger than any string the plug-in may write, filled with a pattern so that any
// byte the plug-in writes shows.
struct PatternBuffer
{
    PatternBuffer() { std::memset(bytes, kPattern, sizeof bytes); }

    bool untouched() const
    {
        for (unsigned char byte : bytes)
            if (byte != kPattern)
                return false;
        return true;
    }

    unsigned char bytes[512];
};

// Every opcode the plug-in has no answer of its own for: the numbers the interface defines, but
// for close and the four that answer or write something, and numbers it does not define at all.
std::vector<VstInt32> neutralOpcodes()
{
    const VstInt32 ownAnswers[] = {effClose, effGetProgramName, effProcessEvents,
                                   effGetPlugCategory, effGetVstVersion};
    std::vector<VstInt32> opcodes;
    for (VstInt32 opcode = effOpen; opcode <= effGetNumMidiOutputChannels; ++opcode)
        if (std::find(std::begin(ownAnswers), std::end(ownAnswers), opcode) == std::end(ownAnswers))
            opcodes.push_back(opcode);
    opcodes.insert(opcodes.end(), {80, 81, 100, 127, 128, 255, 256, 1000, 65536, INT_MAX, -1, -2,
                                   -effCanDo, -1000, INT_MIN + 1, INT_MIN});
    return opcodes;
}
} // namespace

using ModuleDispatcher = ModuleTest;

TEST_F(ModuleDispatcher, AnswersWhatItIs)
{
    PluginInstance instance(host, library.entry());
    EXPECT_EQ(instance.dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(instance.dispatch(effGetVstVersion), 2400);
}

// Hosts that ask before routing MIDI must hear yes to exactly the two input capabilities; to
// anything else, near misses included, the answer stays "don't know".
TEST_F(ModuleDispatcher, SaysYesOnlyToMidiInput)
{
    PluginInstance instance(host, library.entry());
    const std::string longest(1000, 'x');
    const struct
    {
        const char* capability;
        VstIntPtr answer;
    } rows[] = {
        {"receiveVstEvents", 1},
        {"receiveVstMidiEvent", 1},
        {"receiveVstTimeInfo", 0},
        {"sendVstEvents", 0},
        {"sendVstMidiEvent", 0},
        {"offline", 0},
        {"bypass", 0},
        {"midiProgramNames", 0},
        {"", 0},
        {"receiveVstEvent", 0},
        {"receiveVstEventsX", 0},
        {"ReceiveVstEvents", 0},
        {"receiveVstMidiEvents", 0},
        {"receiveVstMidiEvent ", 0},
        {longest.c_str(), 0},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.capability);
        EXPECT_EQ(instance.dispatch(effCanDo, 0, 0, const_cast<char*>(row.capability)), row.answer);
    }
    EXPECT_EQ(instance.dispatch(effCanDo, 0, 0, nullptr), 0);
}

TEST_F(ModuleDispatcher, NameQueriesAnswerZeroAndLeaveTheHostsBuffer)
{
    PluginInstance instance(host, library.entry());
    for (VstInt32 opcode : {effGetEffectName, effGetVendorString, effGetProductString})
    {
        SCOPED_TRACE(opcode);
        PatternBuffer name;
        EXPECT_EQ(instance.dispatch(opcode, 0, 0, name.bytes), 0);
        EXPECT_TRUE(name.untouched());
    }
}

TEST_F(ModuleDispatcher, ProgramNameIsEmptyAndWritesNothingBeyondIt)
{
    PluginInstance instance(host, library.entry());
    PatternBuffer name;
    EXPECT_EQ(instance.dispatch(effGetProgramName, 0, 0, name.bytes), 0);
    EXPECT_EQ(name.bytes[0], '\0');
    name.bytes[0] = kPattern;
    EXPECT_TRUE(name.untouched());
}

// Some hosts set rate and block size before they open the plug-in.
TEST_F(ModuleDispatcher, RateAndBlockSizeAreAcceptedBeforeOpen)
{
    PluginInstance instance(host, library.entry());
    EXPECT_EQ(instance.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f), 0);
    EXPECT_EQ(instance.dispatch(effSetBlockSize, 0, 64), 0);
    instance.start(kConcertRate, 64);
    const RenderResult result = renderFrames(instance, {noteOn(0, 69)}, 1000, 64);
    EXPECT_TRUE(sameBits(result.left, expectedMix({{69, 0.0}}, 1000)));
}

TEST_F(ModuleDispatcher, SwitchingOnAsksTheHostForMidiEveryTime)
{
    PluginInstance instance(host, library.entry());
    EXPECT_EQ(host.countRequests(audioMasterWantMidi), 0);
    for (int time = 1; time <= 2; ++time)
    {
        SCOPED_TRACE(time);
        EXPECT_EQ(instance.dispatch(effMainsChanged, 0, 1), 0);
        ASSERT_EQ(host.countRequests(audioMasterWantMidi), time);
        const HostRequest& request = host.requests().back();
        EXPECT_EQ(request.opcode, audioMasterWantMidi);
        EXPECT_EQ(request.value, 1) << "all MIDI";
        EXPECT_EQ(instance.dispatch(effMainsChanged, 0, 0), 0);
        EXPECT_EQ(host.countRequests(audioMasterWantMidi), time) << "switching off asks nothing";
    }
}

TEST_F(ModuleDispatcher, SwitchingOffAndOnKeepsSoundingNotes)
{
    auto instance = startedInstance();
    const RenderResult before = renderFrames(*instance, {noteOn(0, 69)}, 256);
    instance->stop();
    instance->start(kConcertRate, kLargestBlock);
    const RenderResult after = renderFrames(*instance, {}, 256);
    EXPECT_TRUE(sameBits(before.left, expectedMix({{69, 0.0}}, 256)));
    EXPECT_TRUE(sameBits(after.left, expectedMix({{69, 256.0}}, 256)));
}

// Neither entry renders: the buffers keep what they held, and the voices do not move on.
TEST_F(ModuleDispatcher, DeprecatedAndDoublePrecisionProcessesDoNothing)
{
    constexpr VstInt32 kFrames = 256;
    auto instance = startedInstance();
    AEffect* effect = instance->effect();
    renderFrames(*instance, {noteOn(0, 69)}, kFrames);

    SentinelBuffers buffers(kFrames);
    effect->process(effect, buffers.inputs(), buffers.outputs(), kFrames);
    const std::vector<float> untouched(kFrames, SentinelBuffers::kSentinel);
    for (SentinelBuffers::Channel channel : {SentinelBuffers::kOut0, SentinelBuffers::kOut1})
        EXPECT_TRUE(sameBits(buffers.output(channel), untouched));
    EXPECT_TRUE(buffers.marginsUntouched());
    EXPECT_TRUE(buffers.inputsUntouched());

    std::vector<std::vector<double>> doubles(4, std::vector<double>(kFrames, 0.75));
    double* doubleInputs[] = {doubles[0].data(), doubles[1].data()};
    double* doubleOutputs[] = {doubles[2].data(), doubles[3].data()};
    effect->processDoubleReplacing(effect, doubleInputs, doubleOutputs, kFrames);
    for (const std::vector<double>& channel : doubles)
        EXPECT_EQ(channel, std::vector<double>(kFrames, 0.75));

    const RenderResult next = renderFrames(*instance, {}, kFrames);
    EXPECT_TRUE(sameBits(next.left, expectedMix({{69, kFrames}}, kFrames)));
}

// Every pointer the host passes is filled with a pattern (value carries one too, as for the
// speaker arrangement requests); none may change, and the instrument must play as if nothing had
// been asked.
TEST_F(ModuleDispatcher, EveryOtherOpcodeAnswersZeroAndTouchesNothing)
{
    PluginInstance instance(host, library.entry());
    for (VstInt32 opcode : neutralOpcodes())
    {
        SCOPED_TRACE(opcode);
        PatternBuffer ptr;
        PatternBuffer value;
        EXPECT_EQ(
            instance.dispatch(opcode, 0, reinterpret_cast<VstIntPtr>(value.bytes), ptr.bytes, 0.0f),
            0);
        EXPECT_TRUE(ptr.untouched());
        EXPECT_TRUE(value.untouched());
        EXPECT_EQ(instance.dispatch(opcode, -1, 0, nullptr, 1.0f), 0);
    }
    instance.start(kConcertRate, kLargestBlock);
    const RenderResult result = renderFrames(instance, {noteOn(0, 69)}, 1000);
    EXPECT_TRUE(sameBits(result.left, expectedMix({{69, 0.0}}, 1000)));
}
