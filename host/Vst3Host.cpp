/*
 * Takes a VST3 plug-in through its whole life: loading its binary, creating its objects,
 * processing blocks and taking it down. Vst3Module yields the factory, from which Vst3Plugin makes
 * a component, a controller and an audio processor; start must succeed before process is called.
 * MIDI bytes become events in a Vst3EventList, which process passes on by pointer with the
 * caller's output buffers. Set-up steps go through require, which turns a refusal into a
 * HostError, and flags in Vst3Plugin record how far set-up got, so that close undoes just that
 * much.
 */
#include "host/Vst3Host.h"

#include "abi/MidiStatus.h"
#include "host/DataByte.h"
#include "host/HostError.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#if !defined(_WIN32)
#include <sys/utsname.h>
#endif

using namespace vst3;

namespace
{
using GetFactoryProc = IPluginFactory* (*)();
#if defined(_WIN32)
using EnterProc = bool (*)();
constexpr const char* kEnterName = "InitDll";
constexpr const char* kExitName = "ExitDll";
#else
using EnterProc = bool (*)(void*);
constexpr const char* kEnterName = "ModuleEntry";
constexpr const char* kExitName = "ModuleExit";
#endif
using ExitProc = bool (*)();

// A factory that declares more classes than this is at fault: looking through them all would
// keep the host busy for minutes.
constexpr int32 kMostClasses = 1024;

void require(bool done, const std::string& what)
{
    if (!done)
        throw HostError(what);
}

// "/x/Quelbor.vst3" gives "Quelbor". Without a separator, npos + 1 wraps to 0 and the name starts
// at the beginning; without ".vst3", rfind's npos keeps it to its end.
std::string bundleStem(const std::string& bundle)
{
    std::string name = bundle.substr(bundle.find_last_of("/\\") + 1);
    return name.substr(0, name.rfind(".vst3"));
}

// The same float as byte/127.0f for every byte: a double rounded once to a float.
float unitOf(unsigned char dataByte)
{
    return static_cast<float>(unitOfDataByte(dataByte));
}
} // namespace

std::string vst3BinaryPath(const std::string& bundle)
{
#if defined(_WIN32)
    return bundle + "\\Contents\\x86_64-win\\" + bundleStem(bundle) + ".vst3";
#else
    utsname system{};
    uname(&system);
    return bundle + "/Contents/" + system.machine + "-linux/" + bundleStem(bundle) + ".so";
#endif
}

PClassInfo audioModuleClass(IPluginFactory* factory)
{
    const int32 classes = factory->countClasses();
    require(classes <= kMostClasses, "the factory declares " + std::to_string(classes) +
                                         " classes, more than the " + std::to_string(kMostClasses) +
                                         " a host looks through");
    for (int32 i = 0; i < classes; ++i)
    {
        PClassInfo info{};
        // The comparison stops at the field's size, since a plug-in may fill `category` without a
        // terminating zero. A class whose info cannot be read is passed over.
        if (factory->getClassInfo(i, &info) == kResultOk &&
            std::strncmp(info.category, kVstAudioEffectClass, sizeof info.category) == 0)
            return info;
    }
    throw HostError("the factory lists no audio module class");
}

std::string audioModuleSubCategories(IPluginFactory* factory)
{
    void* found = nullptr;
    if (factory->queryInterface(IPluginFactory2::iid.data(), &found) != kResultOk ||
        found == nullptr)
        return {};
    auto* factory2 = static_cast<IPluginFactory2*>(found);
    std::string categories;
    // The limit cuts this search short instead of throwing, since an empty answer is allowed here.
    for (int32 i = 0; i < std::min(factory2->countClasses(), kMostClasses); ++i)
    {
        PClassInfo2 info{};
        if (factory2->getClassInfo2(i, &info) == kResultOk &&
            std::strncmp(info.category, kVstAudioEffectClass, sizeof info.category) == 0)
        {
            categories.assign(info.subCategories,
                              strnlen(info.subCategories, sizeof info.subCategories));
            break;
        }
    }
    factory2->release();
    return categories;
}

tresult Vst3HostApplication::getName(String128 name)
{
    // As a parameter `name` is only a pointer, so the size comes from the type: 128 units, less
    // one for the closing zero.
    const std::size_t length = std::min(hostName.size(), sizeof(String128) / sizeof(char16) - 1);
    // The cast through unsigned char keeps a byte such as 0xE9 at 0x00E9; where char is signed it
    // would widen to 0xFFE9.
    for (std::size_t i = 0; i < length; ++i)
        name[i] = static_cast<char16>(static_cast<unsigned char>(hostName[i]));
    name[length] = 0;
    return kResultOk;
}

tresult Vst3HostApplication::createInstance(TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kNoInterface;
}

int32 Vst3EventList::getEventCount()
{
    return static_cast<int32>(events.size());
}

tresult Vst3EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || static_cast<std::size_t>(index) >= events.size())
        return kInvalidArgument;
    e = events[static_cast<std::size_t>(index)];
    return kResultOk;
}

// Copies the event but not the bytes a data event points to, which must stay alive as long as the
// event is in use.
tresult Vst3EventList::addEvent(Event& e)
{
    events.push_back(e);
    return kResultOk;
}

void Vst3EventList::addMidi(int32 sampleOffset, const std::vector<unsigned char>& bytes)
{
    Event event{};
    event.sampleOffset = sampleOffset;
    event.flags = Event::kIsLive;
    // Missing bytes count as 0, so an empty or short message is not read past its end; an empty
    // one takes the default branch below.
    const unsigned char status = bytes.empty() ? 0 : bytes[0];
    const auto channel = static_cast<int16>(status & kMidiChannelMask);
    const auto key = static_cast<int16>(bytes.size() > 1 ? bytes[1] : 0);
    const unsigned char value = bytes.size() > 2 ? bytes[2] : 0;
    switch (status & kMidiTypeMask)
    {
    case kMidiNoteOn:
        event.type = Event::kNoteOnEvent;
        // 90 3C 40 becomes channel 0, key 60 and velocity 64/127, about 0.504. The -1 is VST3's
        // note id for a note that has none.
        event.noteOn = {channel, key, 0.0f, unitOf(value), 0, -1};
        break;
    case kMidiNoteOff:
        event.type = Event::kNoteOffEvent;
        event.noteOff = {channel, key, unitOf(value), -1, 0.0f};
        break;
    case kMidiPolyPressure:
        event.type = Event::kPolyPressureEvent;
        event.polyPressure = {channel, key, unitOf(value), -1};
        break;
    default:
        if (status == kMidiSysexStart)
        {
            // The event stores a bare pointer, so the bytes are copied here first and the pointer
            // taken from the copy. A deque's push_back leaves its earlier elements in place, so
            // the pointers of earlier dumps stay valid.
            dumps.push_back(bytes);
            event.type = Event::kDataEvent;
            event.data = {static_cast<uint32>(bytes.size()), DataEvent::kMidiSysEx,
                          dumps.back().data()};
        }
        else
        {
            // B2 07 64 becomes control number 7, channel 2, value 100. A first data byte above
            // 0x7F becomes 0, while the second just loses its top bit.
            event.type = Event::kLegacyMIDICCOutEvent;
            event.midiCCOut = {key < 0x80 ? static_cast<uint8>(key) : uint8{0},
                               static_cast<std::int8_t>(channel),
                               static_cast<std::int8_t>(value & 0x7F), 0};
        }
        break;
    }
    events.push_back(event);
}

// Data events point into `dumps`, so both are emptied together, and only once the plug-in is done
// with the block.
void Vst3EventList::clear()
{
    events.clear();
    dumps.clear();
}

Vst3Module::Vst3Module(const std::string& bundle) : binary(vst3BinaryPath(bundle))
{
    auto enter = reinterpret_cast<EnterProc>(binary.findSymbol(kEnterName));
    auto getFactory = reinterpret_cast<GetFactoryProc>(binary.findSymbol("GetPluginFactory"));
    // Checked before the module entry is called, so a binary without a factory function is refused
    // without being entered.
    require(getFactory != nullptr, binary.path() + ": no GetPluginFactory");
#if defined(_WIN32)
    require(enter == nullptr || enter(), binary.path() + ": InitDll refused");
#else
    require(enter != nullptr, binary.path() + ": no ModuleEntry");
    require(enter(binary.nativeHandle()), binary.path() + ": ModuleEntry refused");
#endif
    pluginFactory = getFactory();
    require(pluginFactory != nullptr, binary.path() + ": GetPluginFactory gave no factory");
}

Vst3Module::~Vst3Module()
{
    // The factory's code lives in the binary, so it is released before the module exit; `binary`,
    // a member, unloads after this body has run.
    pluginFactory->release();
    if (auto leave = reinterpret_cast<ExitProc>(binary.findSymbol(kExitName)))
        leave();
}

IPluginFactory3* Vst3Module::factory3() const
{
    void* found = nullptr;
    require(pluginFactory->queryInterface(IPluginFactory3::iid.data(), &found) == kResultOk,
            "the factory is no IPluginFactory3");
    return static_cast<IPluginFactory3*>(found);
}

Vst3Plugin::Vst3Plugin(Vst3Module& module, std::string hostName) : application(std::move(hostName))
{
    try
    {
        const PClassInfo audioModule = audioModuleClass(module.factory());
        require(module.factory()->createInstance(audioModule.cid, IComponent::iid.data(),
                                                 comp.out()) == kResultOk &&
                    comp,
                "createInstance made no component");
        require(comp->initialize(&application) == kResultOk, "the component's initialize failed");
        componentInitialized = true;
        if (comp->queryInterface(IEditController::iid.data(), edit.out()) != kResultOk)
        {
            TUID controllerId;
            require(comp->getControllerClassId(controllerId) == kResultOk,
                    "the component is no controller and names none");
            require(module.factory()->createInstance(controllerId, IEditController::iid.data(),
                                                     edit.out()) == kResultOk,
                    "createInstance made no controller");
        }
        require(edit->initialize(&application) == kResultOk, "the controller's initialize failed");
        controllerInitialized = true;
        require(edit->setComponentHandler(&handler) == kResultOk,
                "the controller refused the component handler");
        require(comp->queryInterface(IAudioProcessor::iid.data(), audio.out()) == kResultOk,
                "the component is no audio processor");
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws. Without this call
        // the smart pointers would still release their references, but an initialized component
        // would go without its terminate.
        close();
        throw;
    }
    output.numChannels = 2;
    // These pointers lead into this object and stay the same for every block; process fills in
    // only the two channel pointers, the frame count and the events.
    output.channelBuffers32 = channels;
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numOutputs = 1;
    data.outputs = &output;
    data.inputParameterChanges = &noChanges;
}

Vst3Plugin::~Vst3Plugin()
{
    close();
}

void Vst3Plugin::start(double sampleRate, int32 maxBlock)
{
    require(comp->activateBus(kEvent, kInput, 0, 1) == kResultOk, "activateBus (events) failed");
    require(comp->activateBus(kAudio, kOutput, 0, 1) == kResultOk, "activateBus (audio) failed");
    SpeakerArrangement stereo = kStereo;
    require(audio->setBusArrangements(nullptr, 0, &stereo, 1) == kResultTrue,
            "the plug-in refused a stereo output");
    require(audio->canProcessSampleSize(kSample32) == kResultTrue, "no 32-bit samples");
    ProcessSetup setup{kRealtime, kSample32, maxBlock, sampleRate};
    require(audio->setupProcessing(setup) == kResultOk, "setupProcessing failed");
    require(comp->setActive(1) == kResultOk, "setActive failed");
    // Set between the two calls so that, if setProcessing fails, close still runs stop and makes
    // the component inactive again.
    started = true;
    require(audio->setProcessing(1) == kResultOk, "setProcessing failed");
}

void Vst3Plugin::stop()
{
    audio->setProcessing(0);
    comp->setActive(0);
    started = false;
}

// `left` and `right` must each hold `frames` floats, and `frames` must not exceed the maxBlock
// given to start.
tresult Vst3Plugin::process(int32 frames, float* left, float* right, Vst3EventList* events)
{
    channels[0] = left;
    channels[1] = right;
    data.numSamples = frames;
    data.inputEvents = events;
    return audio->process(data);
}

uint32 Vst3Plugin::close()
{
    if (started)
        stop();
    if (edit)
        edit->setComponentHandler(nullptr);
    if (controllerInitialized)
        edit->terminate();
    if (componentInitialized)
        comp->terminate();
    // Cleared so that a second close, such as the destructor's, does not terminate again.
    controllerInitialized = componentInitialized = false;
    audio.reset();
    edit.reset();
    // Released last, so that its count tells whether the instance is gone: when one object serves
    // all three interfaces and nothing else holds it, the releases return 2, 1 and 0. A later call
    // finds a null pointer and returns 0 whatever the first one returned.
    return comp.reset();
}
