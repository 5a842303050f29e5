// Nothing on the real-time path touches the heap: no allocation or release while the built module
// runs effProcessEvents and processReplacing, across the processing cases and the bad-input
// sweep.
#include "host/Host.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "tests/validator/HeapCallCounter.h"
#include "tests/validator/ProcessingCases.h"

#include <gtest/gtest.h>

namespace
{
TEST(NoAllocation, TheCounterSeesTheModulesOwnAllocations)
{
    PluginLibrary library(QUELBOR_MODULE_PATH);
    Host host;
    AEffect* effect = host.instantiate(library.entry());
    HeapCallCounter counter;
    const long before = counter.calls();
    // effClose frees the instance inside the module, and nothing else happens in the call.
    counter.enter();
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    counter.leave();
    EXPECT_EQ(counter.calls() - before, 1);
}

TEST(NoAllocation, NoneDuringProcessEventsAndProcessReplacing)
{
    PluginLibrary library(QUELBOR_MODULE_PATH);
    HeapCallCounter counter;
    const long before = counter.calls();
    const std::vector<TimedEvent> timeline = busyTimeline(kCaseFrames, 1);
    ProcessingCounts total;
    for (const ProcessingCase& processingCase : processingCases())
    {
        ProcessingCounts counts;
        renderCase(library, processingCase, timeline, kCaseFrames, &counter, counts);
        EXPECT_EQ(counter.calls() - before, 0) << "after " << processingCase.name;
        total.blocks += counts.blocks;
        total.events += counts.events;
    }

    StartedInstance started(library, 256, &counter);
    GuardedProcessor& processor = started.processor;
    sendEveryStatusWithEveryDataByte(processor);
    processor.sendEvents(nullptr);
    processor.render(256, {});
    EXPECT_EQ(counter.calls() - before, 0) << "after the bad-input sweep";
    total.blocks += processor.counts().blocks;
    total.events += processor.counts().events;
    RecordProperty("blocks", static_cast<int>(total.blocks));
    RecordProperty("events", static_cast<int>(total.events));
}

} // namespace
