// The factory hosts get from GetPluginFactory: vendor and class information, and instances of
// the one class, Quelbor's component and controller in one object (vst3/Vst3Instrument.h).
//
// There is one factory, made when the module is loaded and never freed: its reference count is
// kept for the hosts that check it, but reaching 0 frees nothing, so a host may ask for it and let
// it go any number of times. Called on the host's main thread.
#pragma once

#include "abi/Vst3Interface.h"

#include <atomic>

class Vst3Factory : public vst3::IPluginFactory3
{
public:
    // The module's one factory, holding no reference until GetPluginFactory hands one out.
    static Vst3Factory& instance();

    // FUnknown, IPluginFactory, IPluginFactory2 and IPluginFactory3.
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override;
    vst3::uint32 release() override;

    // kInvalidArgument for a null record.
    vst3::tresult getFactoryInfo(vst3::PFactoryInfo* info) override;
    vst3::int32 countClasses() override; // 1
    // This and the two below: kInvalidArgument for a null record or an index other than 0, the
    // one class.
    vst3::tresult getClassInfo(vst3::int32 index, vst3::PClassInfo* info) override;
    // Any interface of the instrument, by its id; the caller owns the one reference. Another
    // class id, or an interface the instrument lacks, gets kNoInterface and a null *obj;
    // kOutOfMemory when no instance can be made.
    vst3::tresult createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) override;
    vst3::tresult getClassInfo2(vst3::int32 index, vst3::PClassInfo2* info) override;
    vst3::tresult getClassInfoUnicode(vst3::int32 index, vst3::PClassInfoW* info) override;
    // Accepted and not kept: nothing is asked of the host.
    vst3::tresult setHostContext(vst3::FUnknown* context) override;

private:
    constexpr Vst3Factory() = default;

    std::atomic<vst3::uint32> references{0};

    static Vst3Factory theFactory;
};
