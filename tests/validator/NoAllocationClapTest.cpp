// Nothing on the CLAP build's audio-thread calls touches the heap either.
#include "tests/support/ClapRuns.h"
#include "tests/validator/HeapCallCounter.h"
#include "tests/validator/ProcessingCases.h"

#include <gtest/gtest.h>

namespace
{
// A block of more than 255 events, wildcard chokes that become thousands of note-offs, and events
// the instrument skips.
ClapRun crowdedRun()
{
    ClapRun crowded{512, {}};
    for (int i = 0; i < 300; ++i)
        crowded.events.push_back(clapScriptEvent(
            clapNote(CLAP_EVENT_NOTE_ON, i, 0, static_cast<std::int16_t>(i & 0x7F), 0.5)));
    crowded.events.push_back(clapScriptEvent(clapNote(CLAP_EVENT_NOTE_CHOKE, 300, -1, -1, 0.0)));
    crowded.events.push_back(clapSysex(301, {0xF0, 0x7D, 0x01, 0xF7}));
    crowded.events.push_back(
        clapScriptEvent(clapEvent<clap_event_transport>(CLAP_EVENT_TRANSPORT, 302)));
    return crowded;
}

// The CLAP build's process(), reset(), start_processing() and stop_processing(), loaded through
// its clap_entry: the busy piece in blocks of 1000 frames in both dialects, the crowded block, and
// between the blocks the calls a host makes when it pauses and resumes an instance.
TEST(NoAllocation, NoneDuringTheClapAudioThreadCalls)
{
    std::vector<ClapRun> runs;
    for (ClapDialect dialect : {ClapDialect::midi, ClapDialect::notes})
    {
        const std::vector<ClapRun> busy =
            clapRunsOf(inBlocksOf(1000, kCaseFrames, busyTimeline(kCaseFrames, 1)), dialect);
        runs.insert(runs.end(), busy.begin(), busy.end());
    }
    runs.push_back(crowdedRun());

    ProcessingClapInstance started;
    HeapCallCounter counter;
    const long before = counter.calls();
    int statusesNotContinue = 0;
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        std::vector<float> left(runs[i].frames);
        std::vector<float> right(runs[i].frames);
        ClapEventList events;
        addRunEvents(events, runs[i]);
        ClapBlock block(left.data(), right.data(), runs[i].frames, events.inputs());
        counter.enter();
        statusesNotContinue += started.instance.process(block.record()) != CLAP_PROCESS_CONTINUE;
        if (i % 100 == 99)
        {
            started.instance.stopProcessing();
            started.instance.reset();
            statusesNotContinue += !started.instance.startProcessing();
        }
        counter.leave();
    }
    EXPECT_EQ(counter.calls() - before, 0);
    EXPECT_EQ(statusesNotContinue, 0);
    RecordProperty("blocks", static_cast<int>(runs.size()));
}
} // namespace
