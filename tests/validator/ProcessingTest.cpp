// What hosts do to the audio path: block sizes that change every call, 0 included, host rates
// set between blocks, buffers full of NaN and noise, in-place and separate buffers, all of it
// through guarded buffers on the built module.
#include "host/PluginLibrary.h"
#include "tests/support/HostEvents.h"
#include "tests/support/SameBits.h"
#include "tests/support/TableRows.h"
#include "tests/support/ValidSample.h"
#include "tests/validator/ProcessingCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Names the case in test listings instead of its bytes.
void PrintTo(const ProcessingCase& processingCase, std::ostream* out)
{
    *out << processingCase.name;
}

namespace
{
class ProcessingTable : public ::testing::TestWithParam<ProcessingCase>
{
};

TEST_P(ProcessingTable, GivesTheBitsOfAPlainRender)
{
    PluginLibrary library(QUELBOR_MODULE_PATH);
    const std::vector<TimedEvent> timeline = busyTimeline(kCaseFrames, 1);
    const std::vector<float> reference = referenceRender(library, timeline, kCaseFrames);
    ASSERT_EQ(countInvalidSamples(reference), 0u);
    ASSERT_GT(std::count_if(reference.begin(), reference.end(), [](float s) { return s != 0.0f; }),
              kCaseFrames / 2)
        << "the piece should sound most of the time";

    ProcessingCounts counts;
    const std::vector<float> output =
        renderCase(library, GetParam(), timeline, kCaseFrames, nullptr, counts);
    EXPECT_TRUE(sameBits(output, reference));
    EXPECT_EQ(counts.events, static_cast<std::int64_t>(timeline.size()));
    RecordProperty("blocks", static_cast<int>(counts.blocks));
    RecordProperty("events", static_cast<int>(counts.events));
}

INSTANTIATE_TEST_SUITE_P(Hosts, ProcessingTable, ::testing::ValuesIn(processingCases()), RowName());

TEST(Processing, SilenceOverwritesEveryFrameOfEveryBlockSize)
{
    PluginLibrary library(QUELBOR_MODULE_PATH);
    StartedInstance started(library, kLargestBlock);
    GuardedProcessor& processor = started.processor;
    for (int index = 0; index < 32; ++index)
    {
        for (const BufferUse buffers : {BufferUse::separate, BufferUse::inPlace})
        {
            for (const GuardedEdge edge : {GuardedEdge::start, GuardedEdge::end})
            {
                const std::vector<float> block =
                    processor.render(changingBlockSize(index), {buffers, edge});
                EXPECT_TRUE(isSilent(block));
            }
        }
    }
}

TEST(Processing, EightVoicesOnTheExtremeNotesStayWithinFullScale)
{
    PluginLibrary library(QUELBOR_MODULE_PATH);
    StartedInstance started(library, kLargestBlock);
    GuardedProcessor& processor = started.processor;
    EventList chord;
    // Data bytes above 127 are passed on unmasked and play as notes far above the MIDI range.
    for (const unsigned char note : {0, 1, 69, 69, 127, 128, 200, 255})
        addEvent(chord, midi(0, 0x90, note, 127));
    processor.sendEvents(chord.events());
    // render() fails the test for any sample beyond full scale.
    float loudest = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        for (const float sample : processor.render(4096, {}))
            loudest = std::max(loudest, std::abs(sample));
    }
    EXPECT_GT(loudest, 0.5f);
}
} // namespace
