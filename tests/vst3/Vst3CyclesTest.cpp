// A host that loads the bundle, plays it and unloads it again, over and over: every cycle frees
// the instance with the host's last release and lets go of every host object, and the heap does
// not grow across the cycles. The sanitizer build runs the same cycles, where any invalid access
// or leak fails the test.
#include "tests/support/HostEvents.h"
#include "tests/vst3/Vst3Fixture.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <fstream>
#include <string>
#include <vector>

using namespace vst3;

namespace
{
constexpr int kCycles = 1000;
// The cycles before the heap is first measured: the C library and this test's own first calls
// allocate what they keep for good.
constexpr int kSettlingCycles = 10;
constexpr int32 kBlockFrames = 512;
#if defined(QUELBOR_SANITIZED)
constexpr bool kHeapVisible = false; // the sanitizers keep a heap of their own, unseen by mallinfo2
#else
constexpr bool kHeapVisible = true;
#endif

struct CycleOutcome
{
    uint32 lastRelease;
    uint32 handlerReferences;
    uint32 applicationReferences;
    bool sounded;
};

CycleOutcome loadPlayAndUnload()
{
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Plugin plugin(module, kTestHostName);
    plugin.start(44100.0, kBlockFrames);
    std::vector<float> left(kBlockFrames), right(kBlockFrames);
    bool sounded = false;
    for (int block = 0; block < 4; ++block)
    {
        Vst3EventList events;
        events.addMidi(block * 7, {0x90, static_cast<unsigned char>(60 + block), 100});
        events.addMidi(300, {0x80, static_cast<unsigned char>(59 + block), 0});
        plugin.process(kBlockFrames, left.data(), right.data(), &events);
        sounded = sounded || left.back() != 0.0f;
    }
    CycleOutcome outcome{plugin.close(), plugin.componentHandler().references(),
                         plugin.hostApplication().references(), sounded};
    return outcome;
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Whether the binary is still mapped into this process, as /proc/self/maps lists it.
bool binaryMapped()
{
    const std::string binary = vst3BinaryPath(QUELBOR_VST3_BUNDLE);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
    {
        if (line.size() >= binary.size() &&
            line.compare(line.size() - binary.size(), binary.size(), binary) == 0)
            return true;
    }
    return false;
}

TEST(Vst3Cycles, ThousandLoadsPlaysAndUnloadsLeaveNothingBehind)
{
    int unreleased = 0;
    int silent = 0;
    std::size_t settled = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle)
    {
        if (cycle == kSettlingCycles)
            settled = heapInUse();
        const CycleOutcome outcome = loadPlayAndUnload();
        if (outcome.lastRelease != 0 || outcome.handlerReferences != 1 ||
            outcome.applicationReferences != 1)
            ++unreleased;
        if (!outcome.sounded)
            ++silent;
    }
    const std::size_t after = heapInUse();
    EXPECT_EQ(unreleased, 0) << "cycles whose references did not all come back";
    EXPECT_EQ(silent, 0) << "cycles that played nothing";
    EXPECT_FALSE(binaryMapped()) << "the last unload left the binary loaded";
    if (kHeapVisible)
    {
        EXPECT_EQ(after, settled) << "bytes in use after " << kSettlingCycles << " cycles, "
                                  << "and after " << kCycles;
    }
}
} // namespace
