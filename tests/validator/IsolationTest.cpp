// Two instances of the built module rendering at the same time on two threads, as a host with
// one processing thread per track does: each must give the bits it gives alone. A ThreadSanitizer
// build runs this test to find any state the instances share.
#include "host/Host.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "tests/support/RenderFrames.h"
#include "tests/support/SameBits.h"
#include "tests/validator/ProcessingCases.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
constexpr int kInstances = 2;
constexpr int kRounds = 4;
constexpr std::int64_t kPieceFrames = 2 * 44100;
// Different block sizes interleave the two threads' calls more finely.
constexpr VstInt32 kBlockSizes[kInstances] = {64, 509};

struct Track
{
    Host host;
    std::unique_ptr<PluginInstance> instance;
    std::vector<TimedEvent> timeline;
    RenderResult rendered;
};

TEST(Isolation, TwoInstancesRenderingConcurrentlyGiveTheirBitsAlone)
{
    PluginLibrary library(QUELBOR_MODULE_PATH);
    std::vector<float> alone[kInstances];
    for (int i = 0; i < kInstances; ++i)
        alone[i] = referenceRender(library, busyTimeline(kPieceFrames, 10 + i), kPieceFrames);
    ASSERT_FALSE(sameBits(alone[0], alone[1])) << "the two pieces should differ";

    for (int round = 0; round < kRounds; ++round)
    {
        Track tracks[kInstances];
        for (int i = 0; i < kInstances; ++i)
        {
            tracks[i].instance = std::make_unique<PluginInstance>(tracks[i].host, library.entry());
            tracks[i].instance->start(44100.0f, kBlockSizes[i]);
            tracks[i].timeline = busyTimeline(kPieceFrames, 10 + i);
        }
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kInstances; ++i)
        {
            threads.emplace_back(
                [&, i]
                {
                    ++ready;
                    while (ready < kInstances)
                        std::this_thread::yield();
                    tracks[i].rendered = renderFrames(*tracks[i].instance, tracks[i].timeline,
                                                      kPieceFrames, kBlockSizes[i]);
                });
        }
        for (std::thread& thread : threads)
            thread.join();
        for (int i = 0; i < kInstances; ++i)
            EXPECT_TRUE(sameBits(tracks[i].rendered.left, alone[i])) << "instance " << i;
    }
    RecordProperty("instances", kInstances * (kRounds + 1));
    RecordProperty("threads", kInstances);
}
} // namespace
