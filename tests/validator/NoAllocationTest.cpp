// Nothing on the real-time path touches the heap. This executable replaces every allocation and
// release function and counts their calls while the built module runs effProcessEvents and
// processReplacing, across the processing cases and the bad-input sweep, and while the LV2 build
// runs run(), and requires none.
// The module takes malloc and free from the process's global scope, where an executable's own
// definitions come first, so its calls are counted whatever C++ runtime it carries inside.
#include "host/Host.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "tests/lv2/Lv2Runs.h"
#include "tests/validator/ProcessingCases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

extern "C"
{
    // glibc's own allocator, under the names it exports for allocators layered on top of it.
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* memory, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void __libc_free(void* memory);
}

namespace
{
std::atomic<bool> counting{false};
std::atomic<long> heapCalls{0};

void noteHeapCall()
{
    if (counting.load(std::memory_order_relaxed))
        heapCalls.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C"
{
    void* malloc(std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_calloc(count, size);
    }

    void* realloc(void* memory, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_realloc(memory, size);
    }

    void free(void* memory) noexcept
    {
        noteHeapCall();
        __libc_free(memory);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** memory, std::size_t alignment, std::size_t size) noexcept
    {
        noteHeapCall();
        void* aligned = __libc_memalign(alignment, size);
        if (aligned == nullptr)
            return ENOMEM;
        *memory = aligned;
        return 0;
    }
}

// The C++ runtime routes its other forms of new and delete through these.
void* operator new(std::size_t size)
{
    noteHeapCall();
    if (void* memory = __libc_malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    noteHeapCall();
    __libc_free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    operator delete(memory);
}

namespace
{
class HeapCallCounter : public RealtimeObserver
{
public:
    void enter() override { counting = true; }
    void leave() override { counting = false; }

    long calls() const { return heapCalls; }
};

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

// The LV2 build's run(), loaded through lilv: the same busy piece in runs of 1000 frames, then a
// run of more than 255 events with other atoms and system exclusive among them.
TEST(NoAllocation, NoneDuringTheLv2Run)
{
    std::vector<Lv2Run> runs = inRunsOf(1000, kCaseFrames, busyTimeline(kCaseFrames, 1));
    Lv2Run crowded{512, {}};
    for (int i = 0; i < 300; ++i)
        crowded.events.push_back({i, {0x90, static_cast<unsigned char>(i & 0x7F), 100}});
    crowded.events.push_back({300, {0xF0, 0x7D, 0x01, 0xF7}});
    crowded.events.push_back({301, {1, 0, 0, 0}, LV2_ATOM__Int});
    runs.push_back(crowded);

    Lv2Instance instance(builtPlugin());
    instance.activate();
    HeapCallCounter counter;
    const long before = counter.calls();
    for (const Lv2Run& run : runs)
    {
        std::vector<float> left(run.frames);
        std::vector<float> right(run.frames);
        const GuardedSequence sequence(builtPlugin().urids(), run.events);
        instance.connectSequence(sequence.get());
        instance.connectOutputs(left.data(), right.data());
        counter.enter();
        instance.run(run.frames);
        counter.leave();
    }
    EXPECT_EQ(counter.calls() - before, 0);
    RecordProperty("runs", static_cast<int>(runs.size()));
}
} // namespace
