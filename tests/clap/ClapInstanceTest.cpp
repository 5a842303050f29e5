// Instances of the built Quelbor.clap driven as careless and as careful hosts drive them: calls
// out of order and blocks the instrument cannot render get a defined answer with nothing written
// outside or inside the host's buffers, and reset and reactivation start from a new instance's
// state, bit for bit.
#include "tests/support/ClapRuns.h"
#include "tests/support/HostEvents.h"
#include "tests/support/ModuleRender.h"
#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Drives instances through wrong call orders, bad blocks and restarts, and judges them by status
// codes and exact sample bits. Refusal tests build a ClapBlock over GuardedStereo buffers and a
// ClapEventList, call process, and then ask whether the buffers are untouched. Sound tests render
// the same short piece and compare it with the module's render or with a new instance's.
// ProcessingClapInstance serves where the instance must already be running, a plain ClapInstance
// where the test makes the lifecycle calls itself. Two tables supply the ways to spoil a block and
// the ways to restart.
constexpr std::uint32_t kFrames = 256;
// Far outside the usual sample range of -1 to 1 and exact as a float, so == is reliable and even
// written silence counts as a write.
constexpr float kUntouched = -123.0f;

// Two channels of kFrames frames against guard pages, holding kUntouched until the plug-in
// writes them.
struct GuardedStereo
{
    GuardedStereo()
    {
        std::fill(left.begin(), left.end(), kUntouched);
        std::fill(right.begin(), right.end(), kUntouched);
    }

    bool untouched() const
    {
        return std::all_of(left.begin(), left.end(), [](float s) { return s == kUntouched; }) &&
               std::all_of(right.begin(), right.end(), [](float s) { return s == kUntouched; });
    }

    // The guard sits behind the last frame, so a write to frame 256 faults at once.
    GuardedBuffer<float> left{kFrames, GuardedEdge::end};
    GuardedBuffer<float> right{kFrames, GuardedEdge::end};
};

// One block with a note-on at frame 3, so that a refused block had something to play.
ClapRun soundingRun()
{
    return {kFrames, {clapScriptEvent(clapMidi(3, 0x90, 69, 100))}};
}

// A note held over four blocks, and a second that stops in the third.
std::vector<TimedEvent> pieceTimeline()
{
    return {noteOn(0, 69), noteOn(700, 76), noteOff(1300, 76)};
}

std::vector<ClapRun> piece()
{
    // Cuts the timeline into four blocks with times counted from each block's start: the note-on
    // at 700 falls in the second block at 188, the note-off at 1300 in the third at 276.
    return clapRunsOf(inBlocksOf(512, 2048, pieceTimeline()), ClapDialect::midi);
}

TEST(ClapOutOfOrder, ProcessBeforeActivateIsAnErrorAndWritesNothing)
{
    ClapHost host(kTestHostName);
    ClapInstance instance(builtClapLibrary(), host, QUELBOR_CLAP_ID);
    EXPECT_FALSE(instance.startProcessing());
    GuardedStereo buffers;
    ClapEventList events;
    addRunEvents(events, soundingRun());
    ClapBlock block(buffers.left.data(), buffers.right.data(), kFrames, events.inputs());
    EXPECT_EQ(instance.process(block.record()), CLAP_PROCESS_ERROR);
    EXPECT_TRUE(buffers.untouched());
    instance.reset();

    ASSERT_TRUE(instance.activate(44100.0));
    instance.deactivate();
    EXPECT_EQ(instance.process(block.record()), CLAP_PROCESS_ERROR) << "after deactivate";
    EXPECT_TRUE(buffers.untouched());
}

TEST(ClapOutOfOrder, ASecondActivateIsRefusedAndChangesNothing)
{
    ProcessingClapInstance started;
    // The refused call asks for another rate. The render below must still match the module's in
    // every bit, so the refusal may not disturb the running state.
    EXPECT_FALSE(started.instance.activate(48000.0));
    const RenderResult actual = renderClapRuns(started.instance, piece(), GuardedEdge::end);
    const RenderResult expected = moduleRender(pieceTimeline(), 2048);
    EXPECT_EQ(actual.blocks, 4);
    EXPECT_TRUE(sameBits(actual.left, expected.left));
    EXPECT_TRUE(sameBits(actual.right, expected.right));
}

TEST(ClapOutOfOrder, RatesThatAreNotPositiveNumbersAreRefused)
{
    ClapHost host(kTestHostName);
    ClapInstance instance(builtClapLibrary(), host, QUELBOR_CLAP_ID);
    for (double rate :
         {0.0, -44100.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_FALSE(instance.activate(rate)) << rate;
    EXPECT_FALSE(instance.activate(44100.0, 0, 0)) << "blocks of no frames at most";
    EXPECT_TRUE(instance.activate(44100.0));
}

// Blocks up to the maximum activate announced are rendered; a longer one is an error with
// nothing written, though the host's buffers would hold it.
TEST(ClapBlocks, NoBlockLongerThanActivateAllowed)
{
    struct Row
    {
        std::uint32_t maxFrames;
        std::uint32_t frames;
        std::int32_t status;
    };
    for (const Row& row : {Row{64, 64, CLAP_PROCESS_CONTINUE}, Row{64, 65, CLAP_PROCESS_ERROR},
                           Row{1, 1, CLAP_PROCESS_CONTINUE}, Row{1, 2, CLAP_PROCESS_ERROR},
                           Row{kFrames - 1, kFrames, CLAP_PROCESS_ERROR}})
    {
        ClapHost host(kTestHostName);
        ClapInstance instance(builtClapLibrary(), host, QUELBOR_CLAP_ID);
        ASSERT_TRUE(instance.activate(44100.0, 1, row.maxFrames));
        ASSERT_TRUE(instance.startProcessing());
        GuardedStereo buffers;
        ClapEventList events;
        addRunEvents(events, soundingRun());
        ClapBlock block(buffers.left.data(), buffers.right.data(), row.frames, events.inputs());
        EXPECT_EQ(instance.process(block.record()), row.status)
            << row.frames << " frames after announcing " << row.maxFrames;
        EXPECT_EQ(buffers.untouched(), row.status == CLAP_PROCESS_ERROR) << row.frames;
    }
}

// A note at frame 3, then more note-offs of a silent key at frame 200 than one call of the
// instrument takes (255), so that a part of the block has been rendered, the note sounding, when
// the plug-in reads the last event.
std::vector<TimedEvent> crowdedTimeline()
{
    std::vector<TimedEvent> timeline = {noteOn(3, 69)};
    timeline.insert(timeline.end(), 256, noteOff(200, 0));
    return timeline;
}

// An input list of crowdedTimeline() that makes a call on the instance reading it when the
// plug-in asks for the last event: a host that breaks the threading rules from inside the block,
// which is what a call from another thread at that moment would do, made deterministic.
class IntrudingEvents
{
public:
    IntrudingEvents(const clap_plugin* plugin, std::function<void(const clap_plugin*)> intrusion)
        : plugin(plugin), intrusion(std::move(intrusion))
    {
        for (const TimedEvent& event : crowdedTimeline())
            events.push_back(clapMidi(static_cast<std::uint32_t>(event.frame), event.bytes[0],
                                      event.bytes[1], event.bytes[2]));
        list = {this, size, get};
    }

    const clap_input_events* inputs() const { return &list; }

private:
    static std::uint32_t size(const clap_input_events* list)
    {
        return static_cast<std::uint32_t>(static_cast<IntrudingEvents*>(list->ctx)->events.size());
    }

    static const clap_event_header* get(const clap_input_events* list, std::uint32_t index)
    {
        auto* self = static_cast<IntrudingEvents*>(list->ctx);
        if (index >= self->events.size())
            return nullptr;
        if (index + 1 == self->events.size() && !self->intruded)
        {
            self->intruded = true;
            self->intrusion(self->plugin);
        }
        return &self->events[index].header;
    }

    const clap_plugin* plugin;
    std::function<void(const clap_plugin*)> intrusion;
    bool intruded = false;
    std::vector<clap_event_midi> events;
    clap_input_events list;
};

struct Intrusion
{
    std::string name;
    std::function<void(const clap_plugin*)> call;
};

void PrintTo(const Intrusion& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<Intrusion> intrusions()
{
    return {
        {"Reset", [](const clap_plugin* plugin) { plugin->reset(plugin); }},
        {"Deactivate", [](const clap_plugin* plugin) { plugin->deactivate(plugin); }},
        {"DeactivateActivate",
         [](const clap_plugin* plugin)
         {
             plugin->deactivate(plugin);
             EXPECT_FALSE(plugin->activate(plugin, 48000.0, 1, 8));
         }},
        {"Process",
         [](const clap_plugin* plugin)
         {
             GuardedStereo other;
             ClapBlock block(other.left.data(), other.right.data(), kFrames, nullptr);
             EXPECT_EQ(plugin->process(plugin, &block.record()), CLAP_PROCESS_ERROR);
             EXPECT_TRUE(other.untouched());
         }},
    };
}

class ClapIntrusion : public testing::TestWithParam<Intrusion>
{
};

// The call is refused or ignored: the block renders in full as if it had not come, and the
// instance stays active as it was.
TEST_P(ClapIntrusion, DuringProcessChangesNothing)
{
    ProcessingClapInstance started;
    GuardedStereo buffers;
    IntrudingEvents events(started.instance.plugin(), GetParam().call);
    ClapBlock block(buffers.left.data(), buffers.right.data(), kFrames, events.inputs());
    ASSERT_EQ(started.instance.process(block.record()), CLAP_PROCESS_CONTINUE);
    GuardedStereo next;
    ClapBlock nextBlock(next.left.data(), next.right.data(), kFrames, nullptr);
    ASSERT_EQ(started.instance.process(nextBlock.record()), CLAP_PROCESS_CONTINUE);

    const RenderResult expected = moduleRender(crowdedTimeline(), 2 * kFrames);
    std::vector<float> left(buffers.left.begin(), buffers.left.end());
    left.insert(left.end(), next.left.begin(), next.left.end());
    std::vector<float> right(buffers.right.begin(), buffers.right.end());
    right.insert(right.end(), next.right.begin(), next.right.end());
    EXPECT_TRUE(sameBits(left, expected.left));
    EXPECT_TRUE(sameBits(right, expected.right));
}

INSTANTIATE_TEST_SUITE_P(Calls, ClapIntrusion, testing::ValuesIn(intrusions()), RowName());

TEST(ClapOutOfOrder, NullProcessRecordIsAnError)
{
    ProcessingClapInstance started;
    // Goes through the plug-in's own function pointer, which can be handed a null record.
    EXPECT_EQ(started.instance.plugin()->process(started.instance.plugin(), nullptr),
              CLAP_PROCESS_ERROR);
}

// A host that destroys an active instance, skipping deactivate and stop_processing.
TEST(ClapOutOfOrder, DestroyWhileProcessing)
{
    ClapHost host(kTestHostName);
    const clap_plugin_factory& factory = builtClapLibrary().factory();
    const clap_plugin* plugin = factory.create_plugin(&factory, host.record(), QUELBOR_CLAP_ID);
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(plugin->init(plugin));
    ASSERT_TRUE(plugin->activate(plugin, 44100.0, 1, kFrames));
    ASSERT_TRUE(plugin->start_processing(plugin));
    plugin->destroy(plugin);
}

// A block the instrument cannot render into: one port of two 32-bit channels is what it offers.
struct BadOutputs
{
    std::string name;
    // Gets the record and output port of a valid block and breaks them in place, before process
    // sees them.
    std::function<void(clap_process&, clap_audio_buffer&)> spoil;
};

void PrintTo(const BadOutputs& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<BadOutputs> badOutputs()
{
    return {
        {"OneChannel", [](clap_process&, clap_audio_buffer& port) { port.channel_count = 1; }},
        {"ThreeChannels", [](clap_process&, clap_audio_buffer& port) { port.channel_count = 3; }},
        {"NoChannel", [](clap_process&, clap_audio_buffer& port) { port.channel_count = 0; }},
        {"NoPort", [](clap_process& block, clap_audio_buffer&) { block.audio_outputs_count = 0; }},
        {"TwoPorts",
         [](clap_process& block, clap_audio_buffer&) { block.audio_outputs_count = 2; }},
        {"NullPorts",
         [](clap_process& block, clap_audio_buffer&) { block.audio_outputs = nullptr; }},
        {"SixtyFourBitOnly",
         [](clap_process&, clap_audio_buffer& port)
         {
             // Static because the port still points at this array when process runs, after the
             // lambda has returned.
             static double* none[2] = {nullptr, nullptr};
             port.data64 = none;
             port.data32 = nullptr;
         }},
        {"NullRightChannel",
         [](clap_process&, clap_audio_buffer& port)
         {
             static float* leftOnly[2] = {nullptr, nullptr};
             // The left channel stays real, so a plug-in that wrote it before looking at the right
             // one would be caught by the untouched check.
             leftOnly[0] = port.data32[0];
             port.data32 = leftOnly;
         }},
    };
}

class ClapBadOutputs : public testing::TestWithParam<BadOutputs>
{
};

TEST_P(ClapBadOutputs, AnErrorWithNothingWritten)
{
    ProcessingClapInstance started;
    GuardedStereo buffers;
    ClapEventList events;
    addRunEvents(events, soundingRun());
    ClapBlock block(buffers.left.data(), buffers.right.data(), kFrames, events.inputs());
    GetParam().spoil(block.record(), block.output());
    EXPECT_EQ(started.instance.process(block.record()), CLAP_PROCESS_ERROR);
    EXPECT_TRUE(buffers.untouched());
}

INSTANTIATE_TEST_SUITE_P(Blocks, ClapBadOutputs, testing::ValuesIn(badOutputs()), RowName());

// A null list is an empty one; a block of no frames needs no buffers and still takes its events,
// which sound from the next block on.
TEST(ClapBlocks, NullEventListsAndBlocksOfNoFramesWithoutBuffers)
{
    ProcessingClapInstance started;
    ClapEventList events;
    addRunEvents(events, soundingRun());
    // The note-on at frame 3 lies past the end of a block of no frames, so it is held over to the
    // start of the next block. That is why the expected render below has it at frame 0.
    ClapBlock empty(nullptr, nullptr, 0, events.inputs());
    empty.record().audio_outputs = nullptr;
    empty.record().audio_outputs_count = 0;
    ASSERT_EQ(started.instance.process(empty.record()), CLAP_PROCESS_CONTINUE);

    GuardedStereo buffers;
    ClapBlock block(buffers.left.data(), buffers.right.data(), kFrames, nullptr);
    // Sets every bit beforehand, so the plug-in must clear the mask itself. A bit left set would
    // tell the host that a sounding channel is constant.
    block.output().constant_mask = ~std::uint64_t{0};
    ASSERT_EQ(started.instance.process(block.record()), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(block.output().constant_mask, 0u);

    const RenderResult expected = moduleRender({noteOn(0, 69)}, kFrames);
    EXPECT_TRUE(sameBits({buffers.left.begin(), buffers.left.end()}, expected.left));
    EXPECT_TRUE(sameBits({buffers.right.begin(), buffers.right.end()}, expected.right));
}

// What a host does between playing eight held notes for a while and playing the piece.
struct Restart
{
    std::string name;
    // Takes a processing instance full of held notes and must leave it processing again, since the
    // piece is rendered right after.
    std::function<void(ClapInstance&)> restart;
};

void PrintTo(const Restart& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<Restart> restarts()
{
    return {
        {"Reset", [](ClapInstance& instance) { instance.reset(); }},
        {"StopResetStart",
         [](ClapInstance& instance)
         {
             instance.stopProcessing();
             instance.reset();
             EXPECT_TRUE(instance.startProcessing());
         }},
        {"DeactivateActivate",
         [](ClapInstance& instance)
         {
             instance.stopProcessing();
             instance.deactivate();
             EXPECT_TRUE(instance.activate(44100.0));
             EXPECT_TRUE(instance.startProcessing());
         }},
        // The pitch is computed for 44100 frames per second at any rate.
        {"DeactivateActivateAtAnotherRate",
         [](ClapInstance& instance)
         {
             instance.deactivate();
             EXPECT_TRUE(instance.activate(96000.0, 64, 512));
             EXPECT_TRUE(instance.startProcessing());
         }},
    };
}

class ClapRestart : public testing::TestWithParam<Restart>
{
};

TEST_P(ClapRestart, SameBitsAsANewInstance)
{
    std::vector<TimedEvent> held;
    // The note number is also its start frame: note 60 starts at frame 60, note 67 at 67. None is
    // released within the 1000 frames, so a voice that survived the restart would change the bits
    // that follow.
    for (int note = 60; note < 68; ++note)
        held.push_back(noteOn(note, note));
    ProcessingClapInstance played;
    renderClapRuns(played.instance, clapRunsOf(inBlocksOf(100, 1000, held), ClapDialect::midi),
                   GuardedEdge::end);
    GetParam().restart(played.instance);
    const RenderResult afterRestart = renderClapRuns(played.instance, piece(), GuardedEdge::end);

    // Renders the same piece with the same guard edge, so a difference can come only from what the
    // first instance played before.
    ProcessingClapInstance fresh;
    const RenderResult expected = renderClapRuns(fresh.instance, piece(), GuardedEdge::end);
    EXPECT_TRUE(sameBits(afterRestart.left, expected.left));
    EXPECT_TRUE(sameBits(afterRestart.right, expected.right));
}

INSTANTIATE_TEST_SUITE_P(Restarts, ClapRestart, testing::ValuesIn(restarts()), RowName());
} // namespace
