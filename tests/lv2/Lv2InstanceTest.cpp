// Instances through lilv: what a host without urid:map gets, switching off and on, instances side
// by side, the sample rate, which does not change the pitch, and what careless hosts get: sample
// rates no instrument takes, outputs never connected, input sequences whose size cuts into an
// event, and state calls that come while run runs.
#include "tests/support/HostEvents.h"
#include "tests/support/Lv2Runs.h"
#include "tests/support/ModuleRender.h"
#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
const std::vector<Lv2Run> kHeldNote = inRunsOf(256, 2048, {noteOn(3, 69), noteOn(900, 76)});

RenderResult freshRender(const std::vector<Lv2Run>& runs, double sampleRate = 44100.0)
{
    Lv2Instance instance(builtPlugin(), sampleRate);
    instance.activate();
    return renderRuns(instance, runs, GuardedEdge::end);
}

TEST(Lv2Instance, NoInstanceForAHostWithoutUridMap)
{
    const LV2_Feature* const none[] = {nullptr};
    EXPECT_EQ(lilv_plugin_instantiate(builtPlugin().plugin(), 44100.0, none), nullptr);
}

// LV2 wants an instance switched off and on again to keep nothing of its history: the notes held
// before are gone and every voice starts afresh.
TEST(Lv2Instance, SwitchedOffAndOnAgainItPlaysAsANewInstance)
{
    Lv2Instance instance(builtPlugin());
    instance.activate();
    renderRuns(instance, inRunsOf(512, 1500, {noteOn(0, 60), noteOn(10, 64)}), GuardedEdge::end);
    instance.deactivate();
    instance.activate();
    EXPECT_TRUE(sameBits(renderRuns(instance, kHeldNote, GuardedEdge::end).left,
                         freshRender(kHeldNote).left));
}

TEST(Lv2Instance, InstancesSideBySideShareNothing)
{
    const std::vector<Lv2Run> other = inRunsOf(256, 2048, {noteOn(0, 40), noteOn(1, 41)});
    Lv2Instance first(builtPlugin());
    Lv2Instance second(builtPlugin());
    first.activate();
    second.activate();
    RenderResult firstRender;
    RenderResult secondRender;
    for (std::size_t i = 0; i < kHeldNote.size(); ++i)
    {
        const RenderResult a = renderRuns(first, {kHeldNote[i]}, GuardedEdge::end);
        const RenderResult b = renderRuns(second, {other[i]}, GuardedEdge::end);
        firstRender.left.insert(firstRender.left.end(), a.left.begin(), a.left.end());
        secondRender.left.insert(secondRender.left.end(), b.left.begin(), b.left.end());
    }
    EXPECT_TRUE(sameBits(firstRender.left, freshRender(kHeldNote).left));
    EXPECT_TRUE(sameBits(secondRender.left, freshRender(other).left));
}

TEST(Lv2Instance, TheSampleRateDoesNotChangeThePitch)
{
    const std::vector<float> atConcertRate = freshRender(kHeldNote).left;
    for (double rate : {22050.0, 48000.0, 96000.0})
        EXPECT_TRUE(sameBits(freshRender(kHeldNote, rate).left, atConcertRate)) << rate;
}

// Made through lilv directly: the host's instance keeps its rate as a float, which these rates
// would overflow.
TEST(Lv2Instance, NoInstanceAtARateNoFloatHolds)
{
    const LV2_Feature map = {LV2_URID__map, builtPlugin().urids().mapFeature()};
    const LV2_Feature* const features[] = {&map, nullptr};
    for (double rate :
         {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_EQ(lilv_plugin_instantiate(builtPlugin().plugin(), rate, features), nullptr) << rate;
    LilvInstance* made = lilv_plugin_instantiate(builtPlugin().plugin(), 44100.0, features);
    EXPECT_NE(made, nullptr);
    lilv_instance_free(made);
}

constexpr std::uint32_t kRunFrames = 256;
const std::vector<SequenceEvent> kNoteAtThree = {{3, {0x90, 69, 100}}};

// Two channels of kRunFrames frames against guard pages, NaN until the plug-in writes them.
struct GuardedOutputs
{
    GuardedOutputs()
    {
        std::fill(left.begin(), left.end(), std::numeric_limits<float>::quiet_NaN());
        std::fill(right.begin(), right.end(), std::numeric_limits<float>::quiet_NaN());
    }

    static bool untouched(const GuardedBuffer<float>& buffer)
    {
        return std::all_of(buffer.begin(), buffer.end(), [](float s) { return std::isnan(s); });
    }

    GuardedBuffer<float> left{kRunFrames, GuardedEdge::end};
    GuardedBuffer<float> right{kRunFrames, GuardedEdge::end};
};

struct Unconnected
{
    std::string name;
    bool left;
    bool right;
};

void PrintTo(const Unconnected& row, std::ostream* out)
{
    *out << row.name;
}

class Lv2Unconnected : public testing::TestWithParam<Unconnected>
{
};

// A run with an output never connected writes no frame, into either output; its note still
// sounds from the next run on, as a note at that run's first frame.
TEST_P(Lv2Unconnected, OutputsGetNothingAndTheEventsStillCount)
{
    const Unconnected& row = GetParam();
    Lv2Instance instance(builtPlugin());
    instance.activate();
    const GuardedSequence note(builtPlugin().urids(), kNoteAtThree);
    GuardedOutputs outputs;
    instance.connectSequence(note.get());
    instance.connectOutputs(row.left ? nullptr : outputs.left.data(),
                            row.right ? nullptr : outputs.right.data());
    instance.run(kRunFrames);
    EXPECT_TRUE(GuardedOutputs::untouched(outputs.left));
    EXPECT_TRUE(GuardedOutputs::untouched(outputs.right));

    const RenderResult next = renderRuns(instance, {{kRunFrames, {}}}, GuardedEdge::end);
    const RenderResult expected = moduleRender({noteOn(0, 69)}, kRunFrames);
    EXPECT_TRUE(sameBits(next.left, expected.left));
    EXPECT_TRUE(sameBits(next.right, expected.right));
}

INSTANTIATE_TEST_SUITE_P(Outputs, Lv2Unconnected,
                         testing::Values(Unconnected{"Both", true, true},
                                         Unconnected{"Left", true, false},
                                         Unconnected{"Right", false, true}),
                         RowName());

struct CutSequence
{
    std::string name;
    std::size_t bytesOfTheSecondEvent; // of its 16-byte header and 3-byte body
};

void PrintTo(const CutSequence& row, std::ostream* out)
{
    *out << row.name;
}

class Lv2CutSequence : public testing::TestWithParam<CutSequence>
{
};

// A sequence of two notes whose size ends inside the second event, in memory that ends there
// against a guard page: the first note is played and nothing past the size is read.
TEST_P(Lv2CutSequence, IsReadNoFurtherThanItsSize)
{
    const std::vector<SequenceEvent> events = {{3, {0x90, 69, 100}}, {5, {0x90, 76, 100}}};
    const std::size_t whole = sequenceBytes(events);
    std::vector<std::uint64_t> written((whole + 7) / 8);
    writeSequence(builtPlugin().urids(), events, written.data(), whole);
    const std::size_t firstEventEnds = sizeof(LV2_Atom_Sequence) + sizeof(LV2_Atom_Event) + 8;
    const std::size_t kept = firstEventEnds + GetParam().bytesOfTheSecondEvent;
    ASSERT_LT(kept, whole);
    GuardedMemory memory(kept, GuardedEdge::end);
    std::memcpy(memory.data(), written.data(), kept);
    static_cast<LV2_Atom*>(memory.data())->size =
        static_cast<std::uint32_t>(kept - sizeof(LV2_Atom));
    memory.makeReadOnly();

    Lv2Instance instance(builtPlugin());
    instance.activate();
    GuardedOutputs outputs;
    instance.connectSequence(static_cast<const LV2_Atom_Sequence*>(memory.data()));
    instance.connectOutputs(outputs.left.data(), outputs.right.data());
    instance.run(kRunFrames);
    const RenderResult expected = moduleRender({noteOn(3, 69)}, kRunFrames);
    EXPECT_TRUE(sameBits({outputs.left.begin(), outputs.left.end()}, expected.left));
    EXPECT_TRUE(sameBits({outputs.right.begin(), outputs.right.end()}, expected.right));
}

// Host memory is aligned to 8 bytes, as atoms are, so a cut ends on a multiple of 8.
INSTANTIATE_TEST_SUITE_P(Sequences, Lv2CutSequence,
                         testing::Values(CutSequence{"AfterItsFrameNumber", 8},
                                         CutSequence{"BeforeItsBody", 16}),
                         RowName());

// A left output on a page the plug-in cannot touch until it first writes there. The fault of that
// write opens the page and makes `intrusion` on the audio thread, inside run, then lets the write
// go on: what a host calling from another thread at that moment would do, made deterministic.
class IntrudingOutput
{
public:
    explicit IntrudingOutput(std::function<void()> intrusion) : intrusion(std::move(intrusion))
    {
        pageBytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        page = mmap(nullptr, pageBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED)
            throw std::runtime_error("no page for the intruding output");
        current = this;
        struct sigaction action = {};
        action.sa_sigaction = onFault;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, &previous);
    }
    ~IntrudingOutput()
    {
        sigaction(SIGSEGV, &previous, nullptr);
        current = nullptr;
        munmap(page, pageBytes);
    }
    IntrudingOutput(const IntrudingOutput&) = delete;
    IntrudingOutput& operator=(const IntrudingOutput&) = delete;

    float* data() const { return static_cast<float*>(page); }
    bool intruded() const { return done; }

private:
    // Any other fault is a real one: the previous handling is put back and the access made again.
    static void onFault(int, siginfo_t* info, void*)
    {
        IntrudingOutput* self = current;
        char* address = static_cast<char*>(info->si_addr);
        char* start = static_cast<char*>(self->page);
        if (self->done || address < start || address >= start + self->pageBytes)
        {
            sigaction(SIGSEGV, &self->previous, nullptr);
            return;
        }
        self->done = true;
        mprotect(self->page, self->pageBytes, PROT_READ | PROT_WRITE);
        self->intrusion();
    }

    static inline IntrudingOutput* current = nullptr;
    std::function<void()> intrusion;
    std::size_t pageBytes = 0;
    void* page = nullptr;
    bool done = false;
    struct sigaction previous = {};
};

struct Intrusion
{
    std::string name;
    std::function<void(Lv2Instance&)> call;
};

void PrintTo(const Intrusion& row, std::ostream* out)
{
    *out << row.name;
}

class Lv2Intrusion : public testing::TestWithParam<Intrusion>
{
};

// The call is ignored: the run, and the one after it, sound as a fresh instance's, every frame
// written.
TEST_P(Lv2Intrusion, DuringRunChangesNothing)
{
    Lv2Instance instance(builtPlugin());
    instance.activate();
    const GuardedSequence note(builtPlugin().urids(), kNoteAtThree);
    IntrudingOutput left([&] { GetParam().call(instance); });
    std::vector<float> right(kRunFrames, std::numeric_limits<float>::quiet_NaN());
    instance.connectSequence(note.get());
    instance.connectOutputs(left.data(), right.data());
    instance.run(kRunFrames);
    ASSERT_TRUE(left.intruded());
    RenderResult heard = renderRuns(instance, {{kRunFrames, {}}}, GuardedEdge::end);
    heard.left.insert(heard.left.begin(), left.data(), left.data() + kRunFrames);
    heard.right.insert(heard.right.begin(), right.begin(), right.end());

    const RenderResult expected = moduleRender({noteOn(3, 69)}, 2 * kRunFrames);
    EXPECT_TRUE(sameBits(heard.left, expected.left));
    EXPECT_TRUE(sameBits(heard.right, expected.right));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Lv2Intrusion,
    testing::Values(Intrusion{"Activate", [](Lv2Instance& instance) { instance.activate(); }},
                    Intrusion{"DeactivateActivate",
                              [](Lv2Instance& instance)
                              {
                                  instance.deactivate();
                                  instance.activate();
                              }},
                    Intrusion{"Run", [](Lv2Instance& instance) { instance.run(kRunFrames); }}),
    RowName());
} // namespace
