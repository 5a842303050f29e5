// The factory and the instances it makes, through GetPluginFactory of the built bundle: what it
// tells hosts, which interfaces each object answers, and that every reference a host is given is
// released to zero.
#include "tests/support/TableRows.h"
#include "tests/vst3/Vst3Fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace vst3;

namespace
{
// Loads the built bundle through Vst3Module and checks its factory from the host's side. The class
// records are compared field by field, then tables of interface and class ids drive queryInterface
// and createInstance. Reference counts are the main evidence: a test takes references, gives them
// back in a known order and compares what release returns at each step. Pointers meant to receive
// an answer start non-null where a refusal has to clear them.
bool isClassId(const char* cid)
{
    // The expected id is parsed from the build's hex text and not taken from kClassId, which the
    // creation tests pass, so the two sources are checked against the same factory.
    return sameUid(cid, quelbor_vst3::uidFromHex(QUELBOR_VST3_CLASS_ID));
}

TEST(Vst3Factory, TellsTheVendorAndOneInstrumentClass)
{
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Ptr<IPluginFactory3> factory(module.factory3());
    PFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "The Quelbor developers");
    EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
    // An assert, because the records below are read at index 0 and mean nothing if that class does
    // not exist.
    ASSERT_EQ(factory->countClasses(), 1);

    PClassInfo plain{};
    ASSERT_EQ(factory->getClassInfo(0, &plain), kResultOk);
    EXPECT_TRUE(isClassId(plain.cid));
    EXPECT_EQ(plain.cardinality, kManyInstances);
    EXPECT_STREQ(plain.category, "Audio Module Class");
    EXPECT_STREQ(plain.name, "Quelbor");

    PClassInfo2 second{};
    ASSERT_EQ(factory->getClassInfo2(0, &second), kResultOk);
    EXPECT_TRUE(isClassId(second.cid));
    EXPECT_STREQ(second.category, "Audio Module Class");
    EXPECT_STREQ(second.name, "Quelbor");
    // No flag is set, kDistributable included. That fits one object serving as both component and
    // controller, as the interface table below expects.
    EXPECT_EQ(second.classFlags, 0u);
    EXPECT_STREQ(second.subCategories, "Instrument|Synth");
    EXPECT_STREQ(second.vendor, "The Quelbor developers");
    EXPECT_STREQ(second.version, QUELBOR_VERSION);
    EXPECT_STREQ(second.sdkVersion, "VST 3.7.14");

    PClassInfoW wide{};
    ASSERT_EQ(factory->getClassInfoUnicode(0, &wide), kResultOk);
    EXPECT_TRUE(isClassId(wide.cid));
    EXPECT_STREQ(wide.category, "Audio Module Class");
    // In this record name, vendor and version are UTF-16, while category and subCategories stay
    // 8-bit, hence the mix of utf8Of and plain string comparisons.
    EXPECT_EQ(utf8Of(wide.name), "Quelbor");
    EXPECT_STREQ(wide.subCategories, "Instrument|Synth");
    EXPECT_EQ(utf8Of(wide.vendor), "The Quelbor developers");
    EXPECT_EQ(utf8Of(wide.version), QUELBOR_VERSION);
    EXPECT_EQ(factory->setHostContext(nullptr), kResultOk);
}

TEST(Vst3Factory, RefusesClassIndicesAndRecordsItDoesNotHave)
{
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Ptr<IPluginFactory3> factory(module.factory3());
    PClassInfo plain{};
    PClassInfo2 second{};
    PClassInfoW wide{};
    // With one class the valid index is 0: -1 lies just below it, 1 is the first past the end and
    // 2 is further out.
    for (int32 index : {-1, 1, 2})
    {
        EXPECT_EQ(factory->getClassInfo(index, &plain), kInvalidArgument) << index;
        EXPECT_EQ(factory->getClassInfo2(index, &second), kInvalidArgument) << index;
        EXPECT_EQ(factory->getClassInfoUnicode(index, &wide), kInvalidArgument) << index;
    }
    // The remaining calls use a valid index or none at all, so the null record is the sole reason
    // to refuse.
    EXPECT_EQ(factory->getFactoryInfo(nullptr), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo2(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfoUnicode(0, nullptr), kInvalidArgument);
}

// One row of either interface table: the id asked for and whether the object under test must
// answer it. The instrument and the factory share the type but need different tables, since
// IComponent is answered by one and refused by the other.
struct InterfaceCase
{
    std::string name;
    Uid iid;
    bool answered;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Without it a failing row would be shown as a dump of its bytes.
void PrintTo(const InterfaceCase& row, std::ostream* out)
{
    *out << row.name;
}

class Vst3InstrumentInterfaces : public testing::TestWithParam<InterfaceCase>
{
};

// Every interface the object implements and every base of them, each with its own reference;
// nothing else, with a null answer.
TEST_P(Vst3InstrumentInterfaces, AreAnsweredWithAReferenceOrRefused)
{
    const InterfaceCase& row = GetParam();
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    Vst3Ptr<FUnknown> instance;
    // Asking for FUnknown makes instance the identity pointer that the later comparison relies on.
    ASSERT_EQ(module.factory()->createInstance(quelbor_vst3::kClassId.data(), FUnknown::iid.data(),
                                               instance.out()),
              kResultOk);
    void* asked = &module; // anything but null, which a refusal must write
    const tresult result = instance->queryInterface(row.iid.data(), &asked);
    if (!row.answered)
    {
        EXPECT_EQ(result, kNoInterface);
        EXPECT_EQ(asked, nullptr);
        // The creation reference was the last one, so a count of 0 shows that the refused query
        // added none.
        EXPECT_EQ(instance.reset(), 0u);
        return;
    }
    ASSERT_EQ(result, kResultOk);
    ASSERT_NE(asked, nullptr);
    // The answer is the interface itself: asked again through it, FUnknown is the same object.
    void* identity = nullptr;
    // The cast from void pointer holds because each VST3 interface derives from FUnknown by single
    // inheritance, so its first entries are FUnknown's.
    ASSERT_EQ(static_cast<FUnknown*>(asked)->queryInterface(FUnknown::iid.data(), &identity),
              kResultOk);
    EXPECT_EQ(identity, instance.get());
    // Three references exist here: instance, asked and identity. Giving them back one at a time
    // must read 2, 1, 0; another order of release would not match the variables but would give the
    // same counts.
    EXPECT_EQ(releaseHeld(identity), 2u);
    EXPECT_EQ(releaseHeld(asked), 1u);
    EXPECT_EQ(instance.reset(), 0u);
}

// The first six rows are answered and the rest refused. The last row builds its id with the byte
// order flag inverted, so it differs from the id this build uses for the same four words.
INSTANTIATE_TEST_SUITE_P(
    Ids, Vst3InstrumentInterfaces,
    testing::Values(
        InterfaceCase{"FUnknown", FUnknown::iid, true},
        InterfaceCase{"IPluginBase", IPluginBase::iid, true},
        InterfaceCase{"IComponent", IComponent::iid, true},
        InterfaceCase{"IAudioProcessor", IAudioProcessor::iid, true},
        InterfaceCase{"IProcessContextRequirements", IProcessContextRequirements::iid, true},
        InterfaceCase{"IEditController", IEditController::iid, true},
        InterfaceCase{"IEditController2", kIEditController2, false},
        InterfaceCase{"IMidiMapping", kIMidiMapping, false},
        InterfaceCase{"IConnectionPoint", kIConnectionPoint, false},
        InterfaceCase{"IUnitInfo", kIUnitInfo, false},
        InterfaceCase{"IPlugView", kIPlugView, false},
        InterfaceCase{"IAudioPresentationLatency", kIAudioPresentationLatency, false},
        InterfaceCase{"IPluginFactory", IPluginFactory::iid, false},
        InterfaceCase{"IComponentInWindowsOrder",
                      makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802, !kComCompatible),
                      false}),
    RowName());

// A suite of its own, because an instantiation runs every TEST_P of the suite it names, and the
// instrument's rows would fail against the factory.
class Vst3FactoryInterfaces : public testing::TestWithParam<InterfaceCase>
{
};

TEST_P(Vst3FactoryInterfaces, AreAnsweredWithAReferenceOrRefused)
{
    const InterfaceCase& row = GetParam();
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    void* asked = &module;
    const tresult result = module.factory()->queryInterface(row.iid.data(), &asked);
    if (!row.answered)
    {
        EXPECT_EQ(result, kNoInterface);
        EXPECT_EQ(asked, nullptr);
        return;
    }
    ASSERT_EQ(result, kResultOk);
    // The same address is expected for each answered id, as the factory interfaces form a single
    // chain of inheritance.
    EXPECT_EQ(asked, module.factory());
    // The module holds one reference and this test the other.
    EXPECT_EQ(releaseHeld(asked), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, Vst3FactoryInterfaces,
    testing::Values(InterfaceCase{"FUnknown", FUnknown::iid, true},
                    InterfaceCase{"IPluginFactory", IPluginFactory::iid, true},
                    InterfaceCase{"IPluginFactory2", IPluginFactory2::iid, true},
                    InterfaceCase{"IPluginFactory3", IPluginFactory3::iid, true},
                    InterfaceCase{"IComponent", IComponent::iid, false},
                    InterfaceCase{"IPluginBase", IPluginBase::iid, false}),
    RowName());

// One createInstance call: class id, interface id and expected result.
struct CreateCase
{
    std::string name;
    Uid cid;
    Uid iid;
    tresult result;
};

void PrintTo(const CreateCase& row, std::ostream* out)
{
    *out << row.name;
}

class Vst3CreateInstance : public testing::TestWithParam<CreateCase>
{
};

// The caller owns exactly one reference of what it gets, and nothing of what it is refused.
TEST_P(Vst3CreateInstance, HandsOutOneReferenceOrNone)
{
    const CreateCase& row = GetParam();
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    // Starts non-null so that a refusal which forgets to clear the pointer is seen.
    void* made = &module;
    EXPECT_EQ(module.factory()->createInstance(row.cid.data(), row.iid.data(), &made), row.result);
    if (row.result != kResultOk)
    {
        EXPECT_EQ(made, nullptr);
        return;
    }
    ASSERT_NE(made, nullptr);
    // addRef returning 2 proves the object arrived with a count of 1. The two releases below then
    // undo this reference and the caller's own.
    EXPECT_EQ(static_cast<FUnknown*>(made)->addRef(), 2u);
    EXPECT_EQ(releaseHeld(made), 1u);
    EXPECT_EQ(releaseHeld(made), 0u);
}

// An unknown class and an unsupported interface are both expected to give kNoInterface.
// AnotherClass passes an interface id where a class id belongs, and the last row passes the right
// id in the byte order this build does not use.
INSTANTIATE_TEST_SUITE_P(
    Cases, Vst3CreateInstance,
    testing::Values(
        CreateCase{"Component", quelbor_vst3::kClassId, IComponent::iid, kResultOk},
        CreateCase{"Controller", quelbor_vst3::kClassId, IEditController::iid, kResultOk},
        CreateCase{"Unknown", quelbor_vst3::kClassId, FUnknown::iid, kResultOk},
        CreateCase{"Processor", quelbor_vst3::kClassId, IAudioProcessor::iid, kResultOk},
        CreateCase{"AnInterfaceItLacks", quelbor_vst3::kClassId, kIPlugView, kNoInterface},
        CreateCase{"AnotherClass", IComponent::iid, IComponent::iid, kNoInterface},
        CreateCase{"ItsIdInTheOtherByteOrder",
                   quelbor_vst3::uidFromHex(QUELBOR_VST3_CLASS_ID, !kComCompatible),
                   IComponent::iid, kNoInterface}),
    RowName());

// A plain test can share the suite's name because the parameterized one is registered with the
// prefix Cases/.
TEST(Vst3CreateInstance, RefusesANullAnswer)
{
    Vst3Module module(QUELBOR_VST3_BUNDLE);
    EXPECT_EQ(module.factory()->createInstance(quelbor_vst3::kClassId.data(),
                                               IComponent::iid.data(), nullptr),
              kInvalidArgument);
}

// The factory hands out one reference a call and counts them back down; the module's entry and
// exit pair up, an exit without an entry refused.
TEST(Vst3Module, CountsFactoryReferencesAndEntries)
{
    // The binary is opened directly and not through Vst3Module, which holds a factory reference of
    // its own and would shift the counts below.
    PluginLibrary binary(vst3BinaryPath(QUELBOR_VST3_BUNDLE));
    using GetFactory = IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<GetFactory>(binary.findSymbol("GetPluginFactory"));
    ASSERT_NE(getFactory, nullptr);
    IPluginFactory* first = getFactory();
    IPluginFactory* second = getFactory();
    EXPECT_EQ(first, second);
    // Both calls returned the same object, so its count stood at 2 and falls to 1, then 0.
    EXPECT_EQ(second->release(), 1u);
    EXPECT_EQ(first->release(), 0u);
#if !defined(_WIN32)
    auto enter = reinterpret_cast<bool (*)(void*)>(binary.findSymbol("ModuleEntry"));
    auto leave = reinterpret_cast<bool (*)()>(binary.findSymbol("ModuleExit"));
    ASSERT_NE(enter, nullptr);
    ASSERT_NE(leave, nullptr);
    // Two entries are allowed to nest: the first two exits match them and the third finds nothing
    // left to undo.
    EXPECT_TRUE(enter(binary.nativeHandle()));
    EXPECT_TRUE(enter(binary.nativeHandle()));
    EXPECT_TRUE(leave());
    EXPECT_TRUE(leave());
    EXPECT_FALSE(leave());
#endif
}
} // namespace
