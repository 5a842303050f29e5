// An LV2 instrument whose sound is made by its worker, as sample players load their samples: its
// level, the property urn:quelbor:test:worker#level of its state, reaches the sound only as the
// response of work scheduled for it. It requires worker:schedule and state:loadDefaultState.
// - Its default state (level 0.25, in its description) is scheduled from restore, so its
//   response must arrive before the first run for the first notes to sound.
// - A program change to program P in a run schedules level P / 16; the response takes effect
//   from the first frame of the next run.
// - It requires state:makePath, state:mapPath and state:freePath too: when it is made, it makes
//   the file "made/level.txt" where makePath says, maps that path to an abstract one and back,
//   and writes to the file FAKE_WORKER_PATH_FILE names, if it is set, the path made and whether
//   the file could be written and its path came back the same ("written", "same").
// Until a response arrives it is silent. Both outputs carry the keys of FakeKeys.h, times the
// level.
#include "FakeKeys.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
constexpr const char* kUri = "urn:quelbor:test:worker";
constexpr const char* kLevelUri = "urn:quelbor:test:worker#level";

struct Instrument
{
    const LV2_Atom_Sequence* input = nullptr;
    float* outputs[2] = {nullptr, nullptr};
    LV2_URID_Map* map = nullptr;
    LV2_Worker_Schedule* schedule = nullptr;
    LV2_URID midiEvent = 0;
    LV2_URID levelKey = 0;
    LV2_URID floatType = 0;
    double rate = 44100.0;
    float level = 0.0f; // what the last response brought
    fake::Keys keys;
};

template <typename Data> const Data* feature(const LV2_Feature* const* features, const char* uri)
{
    for (; features != nullptr && *features != nullptr; ++features)
        if (std::strcmp((*features)->URI, uri) == 0)
            return static_cast<const Data*>((*features)->data);
    return nullptr;
}

// Makes a file where the host's makePath says and reports on it (see the top of this file).
bool makeAFile(const LV2_Feature* const* features)
{
    const auto* make = feature<LV2_State_Make_Path>(features, LV2_STATE__makePath);
    const auto* map = feature<LV2_State_Map_Path>(features, LV2_STATE__mapPath);
    const auto* release = feature<LV2_State_Free_Path>(features, LV2_STATE__freePath);
    if (make == nullptr || map == nullptr || release == nullptr)
        return false;
    char* path = make->path(make->handle, "made/level.txt");
    if (path == nullptr)
        return false;
    std::FILE* made = std::fopen(path, "w");
    const bool written = made != nullptr && std::fputs("0.25\n", made) >= 0;
    if (made != nullptr)
        std::fclose(made);
    char* abstract = map->abstract_path(map->handle, path);
    char* absolute = map->absolute_path(map->handle, abstract);
    const bool same = absolute != nullptr && std::strcmp(absolute, path) == 0;
    if (const char* report = std::getenv("FAKE_WORKER_PATH_FILE"))
        if (std::FILE* out = std::fopen(report, "w"))
        {
            std::fprintf(out, "%s\n%s\n%s\n", path, written ? "written" : "not written",
                         same ? "same" : "not the same");
            std::fclose(out);
        }
    release->free_path(release->handle, absolute);
    release->free_path(release->handle, abstract);
    release->free_path(release->handle, path);
    return true;
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features)
{
    auto* map = const_cast<LV2_URID_Map*>(feature<LV2_URID_Map>(features, LV2_URID__map));
    auto* schedule = const_cast<LV2_Worker_Schedule*>(
        feature<LV2_Worker_Schedule>(features, LV2_WORKER__schedule));
    if (map == nullptr || schedule == nullptr || !makeAFile(features))
        return nullptr;
    auto* self = new (std::nothrow) Instrument;
    if (self == nullptr)
        return nullptr;
    self->map = map;
    self->schedule = schedule;
    self->rate = rate;
    self->midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
    self->levelKey = map->map(map->handle, kLevelUri);
    self->floatType = map->map(map->handle, LV2_ATOM__Float);
    return self;
}

void connect(LV2_Handle handle, std::uint32_t port, void* data)
{
    auto& self = *static_cast<Instrument*>(handle);
    if (port == 0)
        self.input = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == 1 || port == 2)
        self.outputs[port - 1] = static_cast<float*>(data);
}

void render(Instrument& self, std::uint32_t from, std::uint32_t to)
{
    for (std::uint32_t frame = from; frame < to; ++frame)
    {
        const auto sample = static_cast<float>(self.level * self.keys.next());
        self.outputs[0][frame] = sample;
        self.outputs[1][frame] = sample;
    }
}

void run(LV2_Handle handle, std::uint32_t frames)
{
    auto& self = *static_cast<Instrument*>(handle);
    std::uint32_t done = 0;
    LV2_ATOM_SEQUENCE_FOREACH(self.input, event)
    {
        if (event->body.type != self.midiEvent || event->body.size < 2)
            continue;
        const auto at = static_cast<std::uint32_t>(event->time.frames);
        render(self, done, at < frames ? at : frames);
        done = at < frames ? at : frames;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(event + 1);
        const std::uint8_t kind = bytes[0] & 0xF0;
        if (kind == 0xC0)
        {
            const float next = static_cast<float>(bytes[1]) / 16.0f;
            self.schedule->schedule_work(self.schedule->handle, sizeof next, &next);
        }
        else if ((kind == 0x90 || kind == 0x80) && event->body.size >= 3)
        {
            self.keys.press(bytes[1], kind == 0x90 && bytes[2] > 0);
        }
    }
    render(self, done, frames);
}

void cleanup(LV2_Handle handle)
{
    delete static_cast<Instrument*>(handle);
}

// The work: the level asked for, as the response.
LV2_Worker_Status work(LV2_Handle, LV2_Worker_Respond_Function respond,
                       LV2_Worker_Respond_Handle handle, std::uint32_t size, const void* data)
{
    if (size != sizeof(float))
        return LV2_WORKER_ERR_UNKNOWN;
    return respond(handle, size, data);
}

LV2_Worker_Status workResponse(LV2_Handle handle, std::uint32_t size, const void* body)
{
    if (size == sizeof(float))
        std::memcpy(&static_cast<Instrument*>(handle)->level, body, sizeof(float));
    return LV2_WORKER_SUCCESS;
}

LV2_State_Status save(LV2_Handle, LV2_State_Store_Function, LV2_State_Handle, std::uint32_t,
                      const LV2_Feature* const*)
{
    return LV2_STATE_SUCCESS;
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, std::uint32_t, const LV2_Feature* const*)
{
    auto& self = *static_cast<Instrument*>(handle);
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* value = retrieve(state, self.levelKey, &size, &type, &flags);
    if (value == nullptr || type != self.floatType || size != sizeof(float))
        return LV2_STATE_ERR_NO_PROPERTY;
    self.schedule->schedule_work(self.schedule->handle, sizeof(float), value);
    return LV2_STATE_SUCCESS;
}

const void* extensionData(const char* uri)
{
    static const LV2_Worker_Interface worker = {work, workResponse, nullptr};
    static const LV2_State_Interface state = {save, restore};
    if (std::strcmp(uri, LV2_WORKER__interface) == 0)
        return &worker;
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    return nullptr;
}

const LV2_Descriptor kDescriptor = {kUri, instantiate, connect, nullptr,
                                    run,  nullptr,     cleanup, extensionData};
} // namespace

extern "C" __attribute__((visibility("default"))) const LV2_Descriptor*
lv2_descriptor(std::uint32_t index)
{
    return index == 0 ? &kDescriptor : nullptr;
}
