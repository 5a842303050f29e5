/*
 * Copies a host's event list, header and pointers together, as pointer-sized slots into memory
 * that ends at a guard page.
 */
#include "tests/support/GuardedEvents.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace
{
constexpr std::size_t kHeaderSlots = 2;
static_assert(offsetof(VstEvents, events) == kHeaderSlots * sizeof(void*),
              "header of two pointers");

std::size_t slotCount(const VstEvents& source)
{
    // A negative count adds no slots, while the copied header keeps the number as it was.
    return kHeaderSlots + static_cast<std::size_t>(std::max(source.numEvents, 0));
}
} // namespace

GuardedEvents::GuardedEvents(const VstEvents& source) : slots(slotCount(source), GuardedEdge::end)
{
    std::memcpy(slots.data(), &source, slotCount(source) * sizeof(void*));
}
