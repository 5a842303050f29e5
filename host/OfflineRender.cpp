#include "host/OfflineRender.h"

#include "host/EventList.h"
#include "host/PluginInstance.h"

#include <algorithm>

namespace
{
void addEvent(EventList& list, VstInt32 deltaFrames, const std::vector<unsigned char>& bytes)
{
    if (!bytes.empty() && bytes[0] == 0xF0)
    {
        list.addSysex(deltaFrames, std::vector<char>(bytes.begin(), bytes.end()));
        return;
    }
    const auto byteAt = [&bytes](std::size_t i) -> unsigned char
    { return i < bytes.size() ? bytes[i] : 0; };
    list.addMidi(deltaFrames, byteAt(0), byteAt(1), byteAt(2));
}

// The end of the block that starts at `start`: a full block, unless the events due before it
// are more than one block may carry; then the block stops at the first event that does not
// fit. Events piled on one frame beyond the limit get blocks of zero frames.
std::int64_t blockEnd(const std::vector<TimedEvent>& events, std::size_t next, std::int64_t start,
                      const RenderSettings& settings)
{
    const std::int64_t fullEnd = std::min(start + settings.blockSize, settings.totalFrames);
    const std::size_t firstOver = next + static_cast<std::size_t>(settings.maxEventsPerBlock);
    if (firstOver >= events.size() || events[firstOver].frame >= fullEnd)
        return fullEnd;
    return events[firstOver].frame;
}
} // namespace

RenderResult renderOffline(PluginInstance& instance, const std::vector<TimedEvent>& events,
                           const RenderSettings& settings)
{
    RenderResult result;
    result.left.assign(static_cast<std::size_t>(std::max<std::int64_t>(settings.totalFrames, 0)),
                       0.0f);
    result.right.assign(result.left.size(), 0.0f);
    std::vector<float> silentInput(static_cast<std::size_t>(settings.blockSize), 0.0f);
    std::vector<float> silentInput2(silentInput);

    EventList list;
    std::size_t next = 0;
    std::int64_t start = 0;
    while (start < settings.totalFrames)
    {
        const std::int64_t end = blockEnd(events, next, start, settings);
        list.clear();
        while (next < events.size() && list.size() < settings.maxEventsPerBlock &&
               (events[next].frame < end || (end == start && events[next].frame == start)))
        {
            addEvent(list,
                     static_cast<VstInt32>(std::max<std::int64_t>(events[next].frame - start, 0)),
                     events[next].bytes);
            ++next;
        }
        if (!list.empty())
            instance.processEvents(list.events());
        result.eventsSent += list.size();

        float* inputs[] = {silentInput.data(), silentInput2.data()};
        float* outputs[] = {result.left.data() + start, result.right.data() + start};
        instance.processReplacing(inputs, outputs, static_cast<VstInt32>(end - start));
        ++result.blocks;
        start = end;
        if (settings.progress)
            settings.progress(start);
    }
    return result;
}
