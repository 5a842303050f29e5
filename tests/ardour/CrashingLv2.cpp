// A faulty build of the LV2 bundle, for the test that a crash inside Quelbor.so fails the Ardour
// test at once and is never retried as Ardour's own crashes are. It answers to Quelbor's URI, sits
// in a bundle with Quelbor's description under the name Quelbor.so, and writes through a null
// pointer in its first run, as a plug-in with a broken buffer would.
#include <lv2/core/lv2.h>

#include <cstdint>

namespace
{

// Volatile, so that the compiler cannot see the write is through null and drop or trap it.
int* volatile brokenBuffer = nullptr;

LV2_Handle instantiate(const LV2_Descriptor*, double, const char*, const LV2_Feature* const*)
{
    static int instance;
    return &instance;
}

void connectPort(LV2_Handle, std::uint32_t, void*) {}

void run(LV2_Handle, std::uint32_t)
{
    *brokenBuffer = 1;
}

void cleanup(LV2_Handle) {}

const LV2_Descriptor descriptor = {
    QUELBOR_LV2_URI, instantiate, connectPort, nullptr, run, nullptr, cleanup, nullptr,
};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}
