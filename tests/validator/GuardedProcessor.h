// Block-by-block processing as a careful host does it, through guarded buffers, checking what
// every block owes the host: both outputs overwritten with the same valid samples, and separate
// inputs neither written (their pages are read-only) nor mixed into the output.
#pragma once

#include "abi/VstInterface.h"
#include "tests/support/GuardedBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

class PluginInstance;

// Told when each real-time call of the plug-in (effProcessEvents, processReplacing) starts and
// ends, e.g. to count what happens inside them.
class RealtimeObserver
{
public:
    virtual void enter() = 0;
    virtual void leave() = 0;

protected:
    ~RealtimeObserver() = default;
};

enum class BufferUse
{
    separate, // inputs are other buffers, which the plug-in must leave as they are
    inPlace,  // the outputs are passed as the inputs too
};

struct BlockLayout
{
    BufferUse buffers = BufferUse::separate;
    GuardedEdge edge = GuardedEdge::end;
};

// What one processor has sent, for the figures a validator run reports.
struct ProcessingCounts
{
    std::int64_t blocks = 0;
    std::int64_t frames = 0;
    std::int64_t events = 0;
};

class GuardedProcessor
{
public:
    explicit GuardedProcessor(PluginInstance& instance, RealtimeObserver* observer = nullptr);
    ~GuardedProcessor();

    // effProcessEvents with a copy of `list` whose pointers end against a guard page; a null
    // `list` is sent as a null list.
    void sendEvents(const VstEvents* list);
    // Renders one block into fresh buffers filled with values no valid output holds (NaN,
    // infinities, subnormals, noise beyond full scale), then fails the running test for any
    // invalid output sample or a right channel that differs from the left. Separate inputs
    // hold such values too, on read-only pages. Returns the two outputs, valid until the next
    // block.
    const float* const* process(VstInt32 frames, const BlockLayout& layout);
    // process(), and a copy of the left output.
    std::vector<float> render(VstInt32 frames, const BlockLayout& layout);

    const ProcessingCounts& counts() const { return tally; }

private:
    struct Buffers;

    void enterRealtime();
    void leaveRealtime();

    PluginInstance& instance;
    RealtimeObserver* observer;
    ProcessingCounts tally;
    std::unique_ptr<Buffers> lastBlock;
};
