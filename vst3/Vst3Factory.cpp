/*
 * Describes the one class to hosts and makes its instances. The class info calls check their
 * arguments alike and fill their records through shared templates, so the records agree with each
 * other. createInstance matches the class id, then leaves the choice of interface to the new
 * instrument.
 */
#include "vst3/Vst3Factory.h"

#include "abi/CopyString.h"
#include "vst3/QuelborClass.h"
#include "vst3/Vst3Instrument.h"

#include <cstring>

using namespace vst3;

namespace
{
constexpr uint32 kClassFlags = 0; // component and controller are one object, never distributed

// Must agree with countClasses(): one class, so index 0 alone is valid.
bool isOurClass(int32 index)
{
    return index == 0;
}

// The fields every kind of class record shares, whatever their character type.
template <typename Info> void describeClass(Info& info)
{
    std::memcpy(info.cid, quelbor_vst3::kClassId.bytes, sizeof info.cid);
    info.cardinality = kManyInstances;
    copyText(info.category, kVstAudioEffectClass);
    copyText(info.name, quelbor_vst3::kClassName);
}

// Adds the fields that PClassInfo lacks. One template serves both the PClassInfo2 and the
// PClassInfoW record.
template <typename Info> void describeClassFully(Info& info)
{
    describeClass(info);
    info.classFlags = kClassFlags;
    copyText(info.subCategories, quelbor_vst3::kSubCategories);
    copyText(info.vendor, quelbor_vst3::kVendor);
    copyText(info.version, quelbor_vst3::kVersion);
    copyText(info.sdkVersion, quelbor_vst3::kInterfaceVersion);
}
} // namespace

// The constexpr constructor makes this constant-initialized, so it is ready before any dynamic
// initialization runs.
Vst3Factory Vst3Factory::theFactory;

Vst3Factory& Vst3Factory::instance()
{
    return theFactory;
}

tresult Vst3Factory::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (!sameUid(iid, FUnknown::iid) && !sameUid(iid, IPluginFactory::iid) &&
        !sameUid(iid, IPluginFactory2::iid) && !sameUid(iid, IPluginFactory3::iid))
    {
        *obj = nullptr;
        return kNoInterface;
    }
    *obj = static_cast<IPluginFactory3*>(this);
    addRef();
    return kResultOk;
}

uint32 Vst3Factory::addRef()
{
    return ++references;
}

uint32 Vst3Factory::release()
{
    return --references;
}

tresult Vst3Factory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    copyText(info->vendor, quelbor_vst3::kVendor);
    copyText(info->url, "");
    copyText(info->email, "");
    // Tells hosts that the class records with 16-bit text, from getClassInfoUnicode, are
    // available.
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}

int32 Vst3Factory::countClasses()
{
    return 1;
}

tresult Vst3Factory::getClassInfo(int32 index, PClassInfo* info)
{
    if (info == nullptr || !isOurClass(index))
        return kInvalidArgument;
    describeClass(*info);
    return kResultOk;
}

tresult Vst3Factory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (info == nullptr || !isOurClass(index))
        return kInvalidArgument;
    describeClassFully(*info);
    return kResultOk;
}

tresult Vst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (info == nullptr || !isOurClass(index))
        return kInvalidArgument;
    describeClassFully(*info);
    return kResultOk;
}

tresult Vst3Factory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    // *obj is already null here, so neither this refusal nor a failed allocation leaves the caller
    // a stale pointer.
    if (!sameUid(cid, quelbor_vst3::kClassId))
        return kNoInterface;
    Vst3Instrument* made = Vst3Instrument::create();
    if (made == nullptr)
        return kOutOfMemory;
    // The interface asked for holds its own reference, and the one of making it is dropped: the
    // caller owns exactly one, and a refused interface frees the instance at once.
    const tresult result = made->queryInterface(iid, obj);
    // The count runs 1, 2, 1 when the interface is granted and 1, 0 when it is refused; `made` may
    // be gone after this line, so the result was taken before it.
    made->release();
    return result;
}

tresult Vst3Factory::setHostContext(FUnknown*)
{
    return kResultOk;
}
