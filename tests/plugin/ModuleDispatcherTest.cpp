// The plug-in's answers to host requests, asked through its AEffect dispatcher, and the host's
// ways of switching it on and off.
#include "tests/plugin/ModuleFixture.h"
#include "tests/support/ExpectedSine.h"
#include "tests/support/GuardedBuffer.h"
#include "tests/support/SameBits.h"
#include "tests/support/SentinelBuffers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr std::int64_t kHalfPiece = 512;

// A short piece in two halves, offsets from each half's start: two notes, then the first
// released and its voice taken by a third note.
const std::vector<TimedEvent> kFirstHalf = {noteOn(0, 69), noteOn(100, 60)};
const std::vector<TimedEvent> kSecondHalf = {noteOff(50, 69), noteOn(300, 64)};

void append(std::vector<float>& samples, const std::vector<float>& more)
{
    samples.insert(samples.end(), more.begin(), more.end());
}

// The piece from the oscillator's formula. The released voice counts from 0 again, so the third
// note's sine starts from the frames since that release.
std::vector<float> expectedPiece()
{
    std::vector<float> frames;
    append(frames, expectedMix({{69, 0.0}}, 100));
    append(frames, expectedMix({{69, 100.0}, {60, 100.0}}, 462));
    append(frames, expectedMix({{60, 562.0}}, 250));
    append(frames, expectedMix({{64, 250.0}, {60, 812.0}}, 212));
    return frames;
}

// The piece in blocks of `blockSize` frames, `betweenHalves` run between its halves.
std::vector<float> renderPiece(
    PluginInstance& instance, VstInt32 blockSize,
    const std::function<void()>& betweenHalves = [] {})
{
    std::vector<float> output = renderFrames(instance, kFirstHalf, kHalfPiece, blockSize).left;
    betweenHalves();
    append(output, renderFrames(instance, kSecondHalf, kHalfPiece, blockSize).left);
    return output;
}

// A host buffer larger than any string the plug-in may write, against a guard page at one end so
// that any read or write past it faults, and filled with a pattern so that any byte the plug-in
// writes shows.
class PatternBuffer
{
public:
    static constexpr unsigned char kPattern = 0xA5;

    explicit PatternBuffer(GuardedEdge edge) : bytes(512, edge)
    {
        std::fill(bytes.begin(), bytes.end(), kPattern);
    }

    unsigned char* data() const { return bytes.data(); }

    // `text` and its terminator, then the pattern; the pattern alone for a null `text`.
    bool holds(const char* text) const
    {
        const std::size_t written = text == nullptr ? 0 : std::strlen(text) + 1;
        return (text == nullptr || std::equal(text, text + written, bytes.begin())) &&
               std::all_of(bytes.begin() + written, bytes.end(),
                           [](unsigned char byte) { return byte == kPattern; });
    }

private:
    GuardedBuffer<unsigned char> bytes;
};

// What an opcode answers, and the text it writes into the host's buffer (null: nothing).
struct OpcodeAnswer
{
    VstIntPtr answer;
    const char* writes;
};

// Every opcode not named here answers 0 and writes nothing: the queries of the effect's,
// vendor's and product's names, for instance, leave the host's buffer alone.
OpcodeAnswer expectedAnswer(VstInt32 opcode)
{
    switch (opcode)
    {
    case effProcessEvents:
        return {1, nullptr};
    case effGetPlugCategory:
        return {kPlugCategSynth, nullptr};
    case effGetVstVersion:
        return {kVstVersion, nullptr};
    case effGetProgramName:
        return {0, ""}; // the name of the one program
    default:
        return {0, nullptr};
    }
}

// Every number from -10 to 200, which holds all the opcodes the interface defines, and numbers
// far beyond both ends; not effClose, which ends the instance.
std::vector<VstInt32> sweptOpcodes()
{
    std::vector<VstInt32> opcodes;
    for (VstInt32 opcode = -10; opcode <= 200; ++opcode)
        if (opcode != effClose)
            opcodes.push_back(opcode);
    opcodes.insert(opcodes.end(),
                   {255, 256, 1000, 65536, INT_MAX, -effCanDo, -1000, INT_MIN + 1, INT_MIN});
    return opcodes;
}

// The opcode asked with nothing, with other index and opt, and with host buffers at both
// guarded edges as its pointer and its value (as the speaker arrangement requests take it) or
// with a value of 0.
void expectAnswerAndWrites(PluginInstance& instance, VstInt32 opcode)
{
    SCOPED_TRACE(opcode);
    const OpcodeAnswer expected = expectedAnswer(opcode);
    EXPECT_EQ(instance.dispatch(opcode), expected.answer);
    EXPECT_EQ(instance.dispatch(opcode, -1, 0, nullptr, 1.0f), expected.answer);
    // effProcessEvents' pointer is an event list: lists are the audio and bad-input tests' cases.
    if (opcode == effProcessEvents)
        return;
    for (const GuardedEdge edge : {GuardedEdge::start, GuardedEdge::end})
    {
        for (const bool valueIsABuffer : {false, true})
        {
            PatternBuffer ptr(edge);
            PatternBuffer value(edge);
            const VstIntPtr valueArgument =
                valueIsABuffer ? reinterpret_cast<VstIntPtr>(value.data()) : 0;
            EXPECT_EQ(instance.dispatch(opcode, 0, valueArgument, ptr.data(), 0.0f),
                      expected.answer);
            EXPECT_TRUE(ptr.holds(expected.writes));
            EXPECT_TRUE(value.holds(nullptr));
        }
    }
}
} // namespace

using ModuleDispatcher = ModuleTest;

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

// Every opcode on a fresh instance and on one switched on; afterwards the instance, left with
// whatever rate, block size and state the sweep gave it, must play as if nothing had been asked.
TEST_F(ModuleDispatcher, EveryOpcodeGivesItsAnswerAndWritesOnlyWhatItShould)
{
    for (const bool switchedOn : {false, true})
    {
        SCOPED_TRACE(switchedOn ? "switched on" : "fresh");
        PluginInstance instance(host, library.entry());
        if (switchedOn)
            instance.start(kConcertRate, 512);
        for (const VstInt32 opcode : sweptOpcodes())
            expectAnswerAndWrites(instance, opcode);
        instance.start(kConcertRate, kLargestBlock);
        EXPECT_TRUE(sameBits(renderPiece(instance, 512), expectedPiece()));
    }
}

// Some hosts set rate and block size before they open the plug-in, then open it with others.
struct BeforeOpenCase
{
    const char* name;
    float openedAt;
    VstInt32 blockSize;
};

const BeforeOpenCase kBeforeOpenCases[] = {
    {"OpenedAtConcertRateFor64FrameBlocks", kConcertRate, 64},
    {"OpenedAt48kHzFor512FrameBlocks", 48000.0f, 512},
};

TEST_F(ModuleDispatcher, RateAndBlockSizeAreAcceptedBeforeOpen)
{
    for (const BeforeOpenCase& row : kBeforeOpenCases)
    {
        SCOPED_TRACE(row.name);
        PluginInstance instance(host, library.entry());
        EXPECT_EQ(instance.dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f), 0);
        EXPECT_EQ(instance.dispatch(effSetBlockSize, 0, 64), 0);
        instance.start(row.openedAt, row.blockSize);
        EXPECT_TRUE(sameBits(renderPiece(instance, row.blockSize), expectedPiece()));
    }
}

// How a host switches the plug-in while its notes sound: effMainsChanged alone, or the whole
// stop (effStopProcess, effMainsChanged 0) and start (from effOpen to effStartProcess).
enum class Switch
{
    off,
    on,
    stop,
    start,
};

struct SwitchingCase
{
    const char* name;
    bool startedFirst;           // as hosts do before the first block
    std::vector<Switch> between; // the piece's halves
};

std::vector<Switch> toggledOffAndOn(int times)
{
    std::vector<Switch> switches;
    for (int i = 0; i < times; ++i)
        switches.insert(switches.end(), {Switch::off, Switch::on});
    return switches;
}

std::vector<Switch> operator+(std::vector<Switch> first, const std::vector<Switch>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

const SwitchingCase kSwitchingCases[] = {
    {"NeverSwitchedOn", false, {}},
    {"SwitchedOnAndOffTwiceThenOn",
     false,
     {Switch::on, Switch::off, Switch::on, Switch::off, Switch::on}},
    {"StoppedAndStartedAgain", true, {Switch::stop, Switch::start}},
    {"ToggledThreeHundredTimesThenOffTwiceAndOn", true,
     toggledOffAndOn(300) + std::vector{Switch::off, Switch::off, Switch::on}},
};

bool switchesOn(Switch what)
{
    return what == Switch::on || what == Switch::start;
}

// Each switch-on asks the host for all MIDI, and nothing else asks anything.
void expectSwitch(PluginInstance& instance, const Host& host, Switch what)
{
    const int asked = host.countRequests(audioMasterWantMidi);
    switch (what)
    {
    case Switch::off:
    case Switch::on:
        EXPECT_EQ(instance.dispatch(effMainsChanged, 0, what == Switch::on ? 1 : 0), 0);
        break;
    case Switch::stop:
        instance.stop();
        break;
    case Switch::start:
        instance.start(kConcertRate, kLargestBlock);
        break;
    }
    ASSERT_EQ(host.countRequests(audioMasterWantMidi), asked + (switchesOn(what) ? 1 : 0));
    if (switchesOn(what))
    {
        const HostRequest& request = host.requests().back();
        EXPECT_EQ(request.opcode, audioMasterWantMidi);
        EXPECT_EQ(request.value, 1) << "all MIDI";
    }
}

// The notes keep sounding whatever the host switches, and it may even process a plug-in it
// never switched on.
TEST_F(ModuleDispatcher, SwitchingKeepsNotesSoundingAndEachSwitchOnAsksForMidi)
{
    for (const SwitchingCase& row : kSwitchingCases)
    {
        SCOPED_TRACE(row.name);
        Host ownHost;
        PluginInstance instance(ownHost, library.entry());
        if (row.startedFirst)
            instance.start(kConcertRate, kLargestBlock);
        const auto switchAll = [&]
        {
            for (const Switch what : row.between)
                expectSwitch(instance, ownHost, what);
        };
        EXPECT_TRUE(sameBits(renderPiece(instance, 512, switchAll), expectedPiece()));
        const auto asked = std::count_if(row.between.begin(), row.between.end(), switchesOn);
        EXPECT_EQ(ownHost.countRequests(audioMasterWantMidi), (row.startedFirst ? 1 : 0) + asked);
    }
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
