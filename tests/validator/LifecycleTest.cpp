// What hosts do to an instance's life: many instances in a row and at once, the library loaded
// again, and a host that unloads without effClose. Requests before effOpen and switching on and
// off are the module tests' (tests/plugin), which the Windows build runs too.
#include "host/Host.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "tests/support/HostEvents.h"
#include "tests/support/SameBits.h"
#include "tests/validator/ProcessingCases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

// A host that never closes forgets its instance, leaking the object by design. Its record is kept
// in this global, where a sanitizer build's leak checker finds it and takes the leak as meant.
AEffect* abandonedByTheHost = nullptr;

namespace
{
constexpr std::int64_t kShortPiece = 44100;

// A note that sounds from the first frame, so a block shows whether the instance plays.
bool playsANote(PluginInstance& instance)
{
    GuardedProcessor processor(instance);
    EventList note = eventList({noteOn(0, 69)});
    processor.sendEvents(note.events());
    const std::vector<float> block = processor.render(64, {});
    return block[1] != 0.0f;
}

std::vector<float> renderShortPiece(PluginInstance& instance)
{
    GuardedProcessor processor(instance);
    return renderTimeline(processor, instance, busyTimeline(kShortPiece, 2), kShortPiece,
                          fixedBlocks(512));
}

class Lifecycle : public ::testing::Test
{
protected:
    PluginLibrary library{QUELBOR_MODULE_PATH};
    Host host;
};

TEST_F(Lifecycle, AThousandInstancesCreatedAndClosedInARow)
{
    constexpr int kInstances = 1000;
    int playing = 0;
    for (int i = 0; i < kInstances; ++i)
    {
        PluginInstance instance(host, library.entry());
        instance.start(44100.0f, 512);
        playing += playsANote(instance) ? 1 : 0;
        instance.stop();
    }
    EXPECT_EQ(playing, kInstances);
    RecordProperty("instances", kInstances);
}

TEST(LibraryLifecycle, TheLibraryLoadedAgainPlaysAsBefore)
{
    std::vector<float> renders[2];
    for (std::vector<float>& render : renders)
    {
        PluginLibrary library(QUELBOR_MODULE_PATH);
        StartedInstance started(library, 512);
        render = renderShortPiece(started.instance);
    }
    EXPECT_TRUE(sameBits(renders[0], renders[1]));
}

TEST_F(Lifecycle, InstancesCreatedAndClosedConcurrentlyOnEightThreads)
{
    constexpr int kThreads = 8;
    constexpr int kInstancesEach = 125;
    std::atomic<int> playing{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&]
            {
                // One host per thread: a Host serves one thread at a time.
                Host threadHost;
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < kInstancesEach; ++i)
                {
                    PluginInstance instance(threadHost, library.entry());
                    instance.start(44100.0f, 512);
                    playing += playsANote(instance) ? 1 : 0;
                }
            });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(playing, kThreads * kInstancesEach);
    RecordProperty("threads", kThreads);
    RecordProperty("instances", kThreads * kInstancesEach);
}

TEST(LibraryLifecycle, AHostThatNeverClosesCanUnloadAndLoadAgain)
{
    {
        PluginLibrary library(QUELBOR_MODULE_PATH);
        StartedInstance started(library, 512);
        EXPECT_TRUE(playsANote(started.instance));
        abandonedByTheHost = started.instance.effect();
        started.instance.abandon();
    }
    PluginLibrary library(QUELBOR_MODULE_PATH);
    StartedInstance started(library, 512);
    EXPECT_TRUE(playsANote(started.instance));
}
} // namespace
