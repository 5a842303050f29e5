// What bad input does: every status byte with every data byte, offsets negative, beyond the block
// and out of order, hundreds of events per call, and system-exclusive and unknown event types.
// Event lists and audio buffers lie against guard pages. Empty and null lists and every
// dispatcher opcode are the module tests' (tests/plugin), which the Windows build runs too.
#include "host/PluginLibrary.h"
#include "synth/Quelbor.h"
#include "tests/support/HostEvents.h"
#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"
#include "tests/validator/ProcessingCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>

namespace
{
constexpr VstInt32 kBlock = 256;
constexpr int kEventsPerCall = Quelbor::kMaxEventsPerCall;

// Builds an event list; `none` leaves it empty.
using ListBuilder = std::function<void(EventList&)>;
const ListBuilder none = [](EventList&) {};

class BadInput : public ::testing::Test
{
protected:
    // Two blocks on a fresh instance, `first` sent before the first block and `second` before
    // the second; an empty list is not sent. The first block may be longer than kBlock.
    std::vector<float> renderTwoBlocks(const ListBuilder& first, const ListBuilder& second,
                                       GuardedEdge edge = GuardedEdge::end,
                                       VstInt32 firstFrames = kBlock)
    {
        StartedInstance started(library, 2 * kBlock);
        std::vector<float> output;
        for (const ListBuilder* build : {&first, &second})
        {
            EventList list;
            (*build)(list);
            if (!list.empty())
                started.processor.sendEvents(list.events());
            const VstInt32 frames = build == &first ? firstFrames : kBlock;
            const std::vector<float> block =
                started.processor.render(frames, {BufferUse::separate, edge});
            output.insert(output.end(), block.begin(), block.end());
        }
        return output;
    }

    PluginLibrary library{QUELBOR_MODULE_PATH};
};

TEST_F(BadInput, EveryStatusByteWithEveryDataByteThenAllNotesReleased)
{
    StartedInstance started(library, kBlock);
    GuardedProcessor& processor = started.processor;
    sendEveryStatusWithEveryDataByte(processor);
    EXPECT_TRUE(isSilent(processor.render(kBlock, {})));
    RecordProperty("blocks", static_cast<int>(processor.counts().blocks));
    RecordProperty("events", static_cast<int>(processor.counts().events));
}

struct EquivalentLists
{
    std::string name;
    ListBuilder badFirst; // sent before the first of two blocks
    ListBuilder sameFirst;
    ListBuilder sameSecond; // what the bad list amounts to, in two blocks
};

// Builds the list of `events`, each at its frame as offset, when the case runs.
ListBuilder listOf(std::vector<TimedEvent> events)
{
    return [events](EventList& list)
    {
        for (const TimedEvent& event : events)
            addEvent(list, event);
    };
}

// Event offsets outside the block are taken as its nearest edge.
const EquivalentLists kOffsetCases[] = {
    {"OneBeforeTheBlock", listOf({noteOn(-1, 69)}), listOf({noteOn(0, 69)}), none},
    {"FarBeforeTheBlock", listOf({noteOn(INT_MIN, 69)}), listOf({noteOn(0, 69)}), none},
    {"AtTheBlockEnd", listOf({noteOn(kBlock, 69)}), none, listOf({noteOn(0, 69)})},
    {"FarBeyondTheBlock", listOf({noteOn(INT_MAX, 69)}), none, listOf({noteOn(0, 69)})},
    {"BeyondThenBefore", listOf({noteOn(300, 69), noteOff(-5, 69)}), none, none},
};

// A list longer than the queue: only its first 255 MIDI events count, other types take no room.
void noteOffsOfNothing(EventList& list, int count)
{
    for (int i = 0; i < count; ++i)
        addEvent(list, noteOff(i % kBlock, 1));
}

void sysexDumps(EventList& list, int count)
{
    for (int i = 0; i < count; ++i)
        list.addSysex(i % kBlock, {'\xF0', '\x7D', static_cast<char>(i % 128), '\xF7'});
}

const EquivalentLists kLongListCases[] = {
    {"NoteOnAs255thMidiEvent",
     [](EventList& list)
     {
         noteOffsOfNothing(list, kEventsPerCall - 1);
         addEvent(list, noteOn(kBlock - 1, 69));
     },
     listOf({noteOn(kBlock - 1, 69)}), none},
    {"NoteOnAs256thMidiEvent",
     [](EventList& list)
     {
         noteOffsOfNothing(list, kEventsPerCall);
         addEvent(list, noteOn(kBlock - 1, 69));
     },
     none, none},
    {"SysexTakesNoRoom",
     [](EventList& list)
     {
         sysexDumps(list, 300);
         noteOffsOfNothing(list, kEventsPerCall - 1);
         addEvent(list, noteOn(kBlock - 1, 69));
         sysexDumps(list, 300);
     },
     listOf({noteOn(kBlock - 1, 69)}), none},
    {"AThousandEvents",
     [](EventList& list)
     {
         noteOffsOfNothing(list, kEventsPerCall - 1);
         addEvent(list, noteOn(kBlock - 1, 69));
         for (int i = kEventsPerCall; i < 1000; ++i)
             addEvent(list, noteOn(0, i % 128));
     },
     listOf({noteOn(kBlock - 1, 69)}), none},
};

VstEvent rawEvent(VstInt32 type, VstInt32 deltaFrames)
{
    VstEvent event{};
    event.type = type;
    event.byteSize = sizeof(VstEvent);
    event.deltaFrames = deltaFrames;
    std::fill(std::begin(event.data), std::end(event.data), '\x90');
    return event;
}

const EquivalentLists kEventTypeCases[] = {
    {"SysexAndUnknownTypesMixedIn",
     [](EventList& list)
     {
         list.addSysex(0, {'\xF0', '\x7E', '\x7F', '\x09', '\x01', '\xF7'});
         addEvent(list, noteOn(10, 69));
         list.addSysex(20, {});
         for (const VstInt32 type : {0, 2, 3, 4, 5, 7, -1, INT_MAX, INT_MIN})
             list.addRaw(rawEvent(type, 30));
         addEvent(list, noteOn(40, 76));
         list.addRaw(rawEvent(kVstSysExType, 50));
         addEvent(list, noteOff(60, 69));
     },
     listOf({noteOn(10, 69), noteOn(40, 76), noteOff(60, 69)}), none},
};

void PrintTo(const EquivalentLists& lists, std::ostream* out)
{
    *out << lists.name;
}

class EquivalentListsTable : public BadInput, public ::testing::WithParamInterface<EquivalentLists>
{
};

TEST_P(EquivalentListsTable, RenderAsTheirEquivalent)
{
    const EquivalentLists& lists = GetParam();
    const std::vector<float> expected = renderTwoBlocks(lists.sameFirst, lists.sameSecond);
    for (const GuardedEdge edge : {GuardedEdge::start, GuardedEdge::end})
        EXPECT_TRUE(sameBits(renderTwoBlocks(lists.badFirst, none, edge), expected));
}

INSTANTIATE_TEST_SUITE_P(Offsets, EquivalentListsTable, ::testing::ValuesIn(kOffsetCases),
                         RowName());
INSTANTIATE_TEST_SUITE_P(LongLists, EquivalentListsTable, ::testing::ValuesIn(kLongListCases),
                         RowName());
INSTANTIATE_TEST_SUITE_P(EventTypes, EquivalentListsTable, ::testing::ValuesIn(kEventTypeCases),
                         RowName());

// An offset earlier than the one before it steps the render back by `stepBack` frames to
// `steppedTo`: the frames from there are rendered again, and the voices' counters, which do not
// step back, run on as in a block `stepBack` frames longer whose events come in order.
struct OutOfOrderList
{
    std::string name;
    ListBuilder list;
    ListBuilder inOrder; // for the longer block
    VstInt32 stepBack;
    VstInt32 steppedTo;
};

const OutOfOrderList kOutOfOrderCases[] = {
    {"LaterThenEarlier", listOf({noteOn(200, 69), noteOn(100, 76)}),
     listOf({noteOn(200, 69), noteOn(200, 76)}), 100, 100},
    {"LaterEarlierBetween", listOf({noteOn(200, 69), noteOn(100, 76), noteOn(150, 81)}),
     listOf({noteOn(200, 69), noteOn(200, 76), noteOn(250, 81)}), 100, 100},
    {"TwiceBack", listOf({noteOn(200, 69), noteOn(100, 76), noteOn(50, 81)}),
     listOf({noteOn(200, 69), noteOn(200, 76), noteOn(200, 81)}), 150, 50},
    {"OffBeforeItsOn", listOf({noteOn(100, 69), noteOff(50, 69)}),
     listOf({noteOn(100, 69), noteOff(100, 69)}), 50, 50},
};

void PrintTo(const OutOfOrderList& lists, std::ostream* out)
{
    *out << lists.name;
}

class OutOfOrderTable : public BadInput, public ::testing::WithParamInterface<OutOfOrderList>
{
};

std::vector<float> slice(const std::vector<float>& samples, VstInt32 from, VstInt32 to)
{
    return std::vector<float>(samples.begin() + from, samples.begin() + to);
}

TEST_P(OutOfOrderTable, LaterRendersOverwriteTheFramesSteppedBackOver)
{
    const OutOfOrderList& lists = GetParam();
    const VstInt32 longer = kBlock + lists.stepBack;
    const std::vector<float> inOrder =
        renderTwoBlocks(lists.inOrder, none, GuardedEdge::end, longer);
    for (const GuardedEdge edge : {GuardedEdge::start, GuardedEdge::end})
    {
        const std::vector<float> output = renderTwoBlocks(lists.list, none, edge);
        EXPECT_TRUE(sameBitsAt(output, 0, slice(inOrder, 0, lists.steppedTo)));
        EXPECT_TRUE(sameBitsAt(output, lists.steppedTo,
                               slice(inOrder, lists.steppedTo + lists.stepBack, longer + kBlock)));
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, OutOfOrderTable, ::testing::ValuesIn(kOutOfOrderCases),
                         RowName());

} // namespace
