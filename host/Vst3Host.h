// A small VST3 host, as VST3 hosts are built: it loads a bundle's binary for this machine, calls
// its module entry and GetPluginFactory, makes an instance of the bundle's audio module class,
// finds its controller (on the component itself, or as a class of its own), and sets it up and
// runs it in the order hosts use. The objects it hands the plug-in (the host context, the
// component handler, event lists and parameter changes) are its own and count their references,
// so a test can see that the plug-in let go of each.
#pragma once

#include "abi/Vst3Interface.h"
#include "host/PluginLibrary.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

// The path of the binary of `bundle` (a Quelbor.vst3 folder) for the machine this host runs on:
// Contents/<machine>-linux/<stem>.so, or Contents/x86_64-win/<stem>.vst3 under Windows.
std::string vst3BinaryPath(const std::string& bundle);

// The first class of the factory's list that is an audio module. Throws HostError when it lists
// none, or declares more classes than a host looks through (1024).
vst3::PClassInfo audioModuleClass(vst3::IPluginFactory* factory);

// The sub-categories of that class ("Instrument|Synth"), as IPluginFactory2 gives them; empty
// when the factory gives none.
std::string audioModuleSubCategories(vst3::IPluginFactory* factory);

// A host object whose reference count is watched rather than obeyed: it lives as long as its
// owner, and references() shows what the plug-in still holds (1 is the owner's own).
template <typename Interface> class HostObject : public Interface
{
public:
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override
    {
        if (vst3::sameUid(iid, vst3::FUnknown::iid) || vst3::sameUid(iid, Interface::iid))
        {
            *obj = static_cast<Interface*>(this);
            addRef();
            return vst3::kResultOk;
        }
        *obj = nullptr;
        return vst3::kNoInterface;
    }
    vst3::uint32 addRef() override { return ++count; }
    vst3::uint32 release() override { return --count; }

    vst3::uint32 references() const { return count; }

private:
    std::atomic<vst3::uint32> count{1};
};

class Vst3HostApplication final : public HostObject<vst3::IHostApplication>
{
public:
    // `name` is what getName answers, cut to the 127 characters a String128 holds.
    explicit Vst3HostApplication(std::string name) : hostName(std::move(name)) {}

    vst3::tresult getName(vst3::String128 name) override;
    // This host makes nothing for the plug-in.
    vst3::tresult createInstance(vst3::TUID cid, vst3::TUID iid, void** obj) override;

private:
    std::string hostName;
};

// Counts the calls, which an instrument without parameters never makes.
class Vst3ComponentHandler final : public HostObject<vst3::IComponentHandler>
{
public:
    vst3::tresult beginEdit(vst3::ParamID) override { return called(); }
    vst3::tresult performEdit(vst3::ParamID, vst3::ParamValue) override { return called(); }
    vst3::tresult endEdit(vst3::ParamID) override { return called(); }
    vst3::tresult restartComponent(vst3::int32) override { return called(); }

    int calls = 0;

private:
    vst3::tresult called()
    {
        ++calls;
        return vst3::kResultOk;
    }
};

// One block's input events, in the order added.
class Vst3EventList final : public HostObject<vst3::IEventList>
{
public:
    vst3::int32 getEventCount() override;
    vst3::tresult getEvent(vst3::int32 index, vst3::Event& e) override;
    vst3::tresult addEvent(vst3::Event& e) override;

    // A MIDI message of up to three bytes, or a system-exclusive dump from F0, as the VST3 event
    // a host makes of it at `sampleOffset`, marked live:
    // - a note-on, its velocity byte/127, 0 included, as Ardour sends it;
    // - a note-off, its velocity byte/127;
    // - poly pressure, its pressure byte/127;
    // - a dump, a system-exclusive data event holding its bytes;
    // - a message VST3 has no input event for (controllers, pitch bend and the rest), an
    //   output-only MIDI CC event, which a plug-in must skip, as a careless host might send it.
    void addMidi(vst3::int32 sampleOffset, const std::vector<unsigned char>& bytes);
    void clear();

private:
    std::vector<vst3::Event> events;
    std::deque<std::vector<unsigned char>> dumps; // the data events' bytes, kept in place
};

// No parameter changes, ever.
class Vst3NoParameterChanges final : public HostObject<vst3::IParameterChanges>
{
public:
    vst3::int32 getParameterCount() override { return 0; }
    vst3::IParamValueQueue* getParameterData(vst3::int32) override { return nullptr; }
    vst3::IParamValueQueue* addParameterData(const vst3::ParamID&, vst3::int32&) override
    {
        return nullptr;
    }
};

// A bundle loaded into this process: its binary loaded with every symbol bound, ModuleEntry
// called and the factory held. Unloading releases the factory, calls ModuleExit and unloads the
// binary: every instance made from it must be gone first.
class Vst3Module
{
public:
    // Throws HostError naming the path when the binary cannot be loaded, lacks an entry, or its
    // entry refuses.
    explicit Vst3Module(const std::string& bundle);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    vst3::IPluginFactory* factory() const { return pluginFactory; }
    // The factory's IPluginFactory3, with a reference the caller releases; throws HostError when
    // it has none.
    vst3::IPluginFactory3* factory3() const;
    const PluginLibrary& library() const { return binary; }

private:
    PluginLibrary binary;
    vst3::IPluginFactory* pluginFactory = nullptr;
};

// A reference held by the host, released when it goes.
template <typename Interface> class Vst3Ptr
{
public:
    Vst3Ptr() = default;
    explicit Vst3Ptr(Interface* held) : pointer(held) {}
    ~Vst3Ptr() { reset(); }
    Vst3Ptr(const Vst3Ptr&) = delete;
    Vst3Ptr& operator=(const Vst3Ptr&) = delete;

    Interface* get() const { return pointer; }
    Interface* operator->() const { return pointer; }
    explicit operator bool() const { return pointer != nullptr; }
    // Releases the reference and returns what the plug-in's release returned (0 when none).
    vst3::uint32 reset()
    {
        const vst3::uint32 left = pointer != nullptr ? pointer->release() : 0;
        pointer = nullptr;
        return left;
    }
    // For a call that stores a new reference.
    void** out()
    {
        reset();
        return reinterpret_cast<void**>(&pointer);
    }

private:
    Interface* pointer = nullptr;
};

// One instance of the module's first audio module class, made and initialized as Ardour makes
// one: the component, its controller (asked of the component, else made from the class the
// component names, and initialized in either case) with this host's component handler, and its
// audio processor. The destructor tears it down in the hosts' order and releases everything.
class Vst3Plugin
{
public:
    // `hostName` is the name the plug-in is told its host has. Throws HostError when the
    // factory lists no audio module class or a step fails.
    Vst3Plugin(Vst3Module& module, std::string hostName);
    ~Vst3Plugin();
    Vst3Plugin(const Vst3Plugin&) = delete;
    Vst3Plugin& operator=(const Vst3Plugin&) = delete;

    vst3::IComponent* component() const { return comp.get(); }
    vst3::IAudioProcessor* processor() const { return audio.get(); }
    vst3::IEditController* controller() const { return edit.get(); }
    Vst3HostApplication& hostApplication() { return application; }
    Vst3ComponentHandler& componentHandler() { return handler; }

    // The rest of a host's set-up: the buses activated, stereo out, 32-bit samples at
    // `sampleRate` for blocks of up to `maxBlock` frames, then active and processing. Throws
    // HostError when the plug-in refuses a step.
    void start(double sampleRate, vst3::int32 maxBlock);
    // Processing off, then inactive.
    void stop();

    // Tears the instance down as the destructor would (processing off, inactive, no handler,
    // controller and component terminated) and releases every reference to it. Returns what the
    // plug-in's last release returned: 0 when the instance was freed. Done once; later calls and
    // the destructor then do nothing.
    vst3::uint32 close();

    // One process call of `frames` frames into `left` and `right`, the events from `events`
    // (null for none), with no parameter changes; returns what process returned. Only the
    // plug-in's process runs in the call.
    vst3::tresult process(vst3::int32 frames, float* left, float* right, Vst3EventList* events);

private:
    Vst3HostApplication application;
    Vst3ComponentHandler handler;
    Vst3NoParameterChanges noChanges;
    Vst3Ptr<vst3::IComponent> comp;
    Vst3Ptr<vst3::IEditController> edit;
    Vst3Ptr<vst3::IAudioProcessor> audio;
    bool componentInitialized = false;
    bool controllerInitialized = false;
    bool started = false;
    float* channels[2] = {nullptr, nullptr};
    vst3::AudioBusBuffers output{};
    vst3::ProcessData data{};
};
