// The guard pages themselves: one element past either end, or a write into read-only input,
// must fault, or the validator's buffers prove nothing.
#include "tests/support/GuardedBuffer.h"

#include <gtest/gtest.h>

namespace
{
void writeAt(float* where)
{
    *static_cast<float volatile*>(where) = 1.0f;
}

TEST(GuardedBufferDeathTest, OneElementPastTheGuardedEndFaults)
{
    GuardedBuffer<float> buffer(137, GuardedEdge::end);
    writeAt(&buffer[136]);
    EXPECT_DEATH(writeAt(buffer.data() + 137), "");
}

TEST(GuardedBufferDeathTest, OneElementBeforeTheGuardedStartFaults)
{
    GuardedBuffer<float> buffer(137, GuardedEdge::start);
    writeAt(&buffer[0]);
    EXPECT_DEATH(writeAt(buffer.data() - 1), "");
}

TEST(GuardedBufferDeathTest, AnEmptyBufferHasNoAccessibleElement)
{
    GuardedBuffer<float> buffer(0, GuardedEdge::end);
    EXPECT_DEATH(writeAt(buffer.data()), "");
}

TEST(GuardedBufferDeathTest, AWriteIntoAReadOnlyBufferFaults)
{
    GuardedBuffer<float> buffer(16, GuardedEdge::end);
    buffer.makeReadOnly();
    EXPECT_EQ(buffer[0], 0.0f);
    EXPECT_DEATH(writeAt(&buffer[0]), "");
}
} // namespace
