// A libFuzzer target: each input is read as a sequence of host requests for one instance, which
// is driven through its AEffect record as a host drives it. Every block's output is checked as
// the validator checks it; a violation traps, which the fuzzer reports as a finding.
//
// The input, byte by byte (numbers little-endian; an exhausted input reads as zeros):
//   request = byte % 6
//   0 events:   count = u16 % 600, then that many events or as many as the input still holds,
//               per event kind = byte % 8:
//               0-4 MIDI: status, data 1, data 2, offset
//               5 sysex: length = byte % 32, that many dump bytes, offset
//               6 another type: type = i32, offset
//               7 MIDI with any offset: status, data 1, data 2, offset = i32
//               where offset = u16 % 96 - 16, from before to beyond the largest block
//   1 a null event list
//   2 process: frames = u16 % 65, flags = byte: bit 0 in place, bit 1 negate frames; the blocks
//              of one input render 512 frames at most, a block asking for more gets what is left
//   3 dispatch: opcode = byte % 211 - 10, index = i32, value = i32, ptr = a host buffer when
//               byte is odd, opt = f32; effProcessEvents and effClose are skipped, since event
//               lists are requests 0 and 1 and every input ends with the instance's close
//   4 sample rate: opt = f32, any bits
//   5 mains: byte bit 0 switches on or off, bit 1 also starts or stops processing
#include "host/EventList.h"
#include "host/Host.h"
#include "host/PluginInstance.h"
#include "tests/support/ValidSample.h"
#include "vst/PluginEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Blocks are small and an input renders few frames: splitting a block at its events' offsets is
// the same code for 16 frames as for 8192, and every frame of a sounding voice costs a sine, so
// large blocks would spend the run in the oscillator rather than in the code being explored.
constexpr VstInt32 kLargestBlock = 64;
constexpr VstInt32 kFramesPerInput = 8 * kLargestBlock;
constexpr VstInt32 kOffsetMargin = 16;
constexpr std::size_t kHostBufferBytes = 512;

class InputReader
{
public:
    InputReader(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    bool exhausted() const { return position >= size; }
    std::uint8_t byte() { return position < size ? data[position++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    std::uint32_t u32() { return u16() | static_cast<std::uint32_t>(u16()) << 16; }
    VstInt32 i32() { return static_cast<VstInt32>(u32()); }
    float f32()
    {
        const std::uint32_t bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

[[noreturn]] void finding(const char* what, VstInt32 frames)
{
    std::fprintf(stderr, "finding: %s in a block of %d frames\n", what, frames);
    __builtin_trap();
}

VstInt32 nearOffset(InputReader& input)
{
    return static_cast<VstInt32>(input.u16() % (kLargestBlock + 2 * kOffsetMargin)) - kOffsetMargin;
}

void addEvent(InputReader& input, EventList& list)
{
    const int kind = input.byte() % 8;
    if (kind < 5 || kind == 7)
    {
        const std::uint8_t status = input.byte();
        const std::uint8_t data1 = input.byte();
        const std::uint8_t data2 = input.byte();
        list.addMidi(kind == 7 ? input.i32() : nearOffset(input), status, data1, data2);
        return;
    }
    if (kind == 5)
    {
        std::vector<char> dump(input.byte() % 32);
        for (char& c : dump)
            c = static_cast<char>(input.byte());
        list.addSysex(nearOffset(input), dump);
        return;
    }
    VstEvent event{};
    event.type = input.i32();
    event.byteSize = sizeof event;
    event.deltaFrames = nearOffset(input);
    list.addRaw(event);
}

// Events read past the input's end would all be the same zeros; the list ends there instead.
void sendEvents(InputReader& input, PluginInstance& instance)
{
    EventList list;
    const int count = input.u16() % 600;
    for (int i = 0; i < count && !input.exhausted(); ++i)
        addEvent(input, list);
    instance.processEvents(list.events());
}

// NaN fills every buffer: a frame left unwritten, or an input read into the output, shows.
void process(InputReader& input, PluginInstance& instance, VstInt32& framesLeft)
{
    VstInt32 frames = std::min<VstInt32>(input.u16() % (kLargestBlock + 1), framesLeft);
    framesLeft -= frames;
    const std::uint8_t flags = input.byte();
    const bool inPlace = (flags & 1) != 0;
    if ((flags & 2) != 0)
        frames = -frames;
    const std::size_t count = frames > 0 ? static_cast<std::size_t>(frames) : 0;
    const float nan = std::nanf("");
    std::vector<float> left(count, nan), right(count, nan), input0(count, nan), input1(count, nan);
    float* outputs[] = {left.data(), right.data()};
    float* separateInputs[] = {input0.data(), input1.data()};
    instance.processReplacing(inPlace ? outputs : separateInputs, outputs, frames);

    for (std::size_t i = 0; i < count; ++i)
    {
        if (!isValidSample(left[i]))
            finding("an invalid or unwritten sample", frames);
        if (std::memcmp(&left[i], &right[i], sizeof(float)) != 0)
            finding("outputs that differ", frames);
        if (!inPlace && !(std::isnan(input0[i]) && std::isnan(input1[i])))
            finding("a written input", frames);
    }
}

void dispatch(InputReader& input, PluginInstance& instance, std::vector<char>& hostBuffer)
{
    const VstInt32 opcode = input.byte() % 211 - 10;
    const VstInt32 index = input.i32();
    const VstIntPtr value = input.i32();
    void* ptr = input.byte() % 2 != 0 ? hostBuffer.data() : nullptr;
    const float opt = input.f32();
    if (opcode == effClose || opcode == effProcessEvents)
        return;
    instance.dispatch(opcode, index, value, ptr, opt);
}

void switchMains(InputReader& input, PluginInstance& instance)
{
    const std::uint8_t flags = input.byte();
    const bool on = (flags & 1) != 0;
    const bool alsoProcess = (flags & 2) != 0;
    if (!on && alsoProcess)
        instance.dispatch(effStopProcess);
    instance.dispatch(effMainsChanged, 0, on ? 1 : 0);
    if (on && alsoProcess)
        instance.dispatch(effStartProcess);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    InputReader input(data, size);
    Host host;
    PluginInstance instance(host, pluginEntry); // linked in: see CMakeLists.txt
    instance.start(44100.0f, kLargestBlock);
    std::vector<char> hostBuffer(kHostBufferBytes, '\0');
    VstInt32 framesLeft = kFramesPerInput;
    while (!input.exhausted())
    {
        switch (input.byte() % 6)
        {
        case 0:
            sendEvents(input, instance);
            break;
        case 1:
            instance.processEvents(nullptr);
            break;
        case 2:
            process(input, instance, framesLeft);
            break;
        case 3:
            dispatch(input, instance, hostBuffer);
            break;
        case 4:
            instance.dispatch(effSetSampleRate, 0, 0, nullptr, input.f32());
            break;
        default:
            switchMains(input, instance);
            break;
        }
    }
    return 0;
}
