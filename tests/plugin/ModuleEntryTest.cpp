// The exported entry and the AEffect record it hands out, as a host's loader finds them.
#include "tests/plugin/ModuleFixture.h"

namespace
{
const char* const kEntryNames[] = {"VSTPluginMain", "main"};

// The smallest host the entry accepts: it speaks VST 2.4 and answers nothing else. Unlike Host it
// writes nothing into the record, so the record is seen exactly as the plug-in filled it.
VstIntPtr versionOnlyHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

void expectDeclaredRecord(const AEffect& effect)
{
    EXPECT_EQ(effect.magic, kEffectMagic);
    EXPECT_EQ(effect.flags, 0x110) << "replacing and synth, no editor, chunks or double precision";
    EXPECT_EQ(effect.uniqueID, 0x514C4252);
    EXPECT_EQ(effect.numPrograms, 1);
    EXPECT_EQ(effect.numParams, 0);
    EXPECT_EQ(effect.numInputs, 2);
    EXPECT_EQ(effect.numOutputs, 2);
    EXPECT_EQ(effect.version, 1);
    EXPECT_EQ(effect.initialDelay, 0);
    EXPECT_EQ(effect.realQualities, 0);
    EXPECT_EQ(effect.offQualities, 0);
    EXPECT_EQ(effect.ioRatio, 1.0f);
    EXPECT_NE(effect.object, nullptr);
}

// Hosts call every entry without checking it first.
void expectEveryFunctionSet(const AEffect& effect)
{
    EXPECT_NE(effect.dispatcher, nullptr);
    EXPECT_NE(effect.process, nullptr);
    EXPECT_NE(effect.setParameter, nullptr);
    EXPECT_NE(effect.getParameter, nullptr);
    EXPECT_NE(effect.processReplacing, nullptr);
    EXPECT_NE(effect.processDoubleReplacing, nullptr);
}

// The fields that belong to the host, or to no one yet.
void expectHostFieldsClear(const AEffect& effect)
{
    EXPECT_EQ(effect.resvd1, 0);
    EXPECT_EQ(effect.resvd2, 0);
    EXPECT_EQ(effect.user, nullptr);
    for (char byte : effect.future)
        EXPECT_EQ(byte, 0);
}
} // namespace

using ModuleEntry = ModuleTest;

TEST_F(ModuleEntry, EachEntryNameHandsOutTheDeclaredRecord)
{
    for (const char* name : kEntryNames)
    {
        SCOPED_TRACE(name);
        const VstPluginMainProc entry = library.findEntry(name);
        ASSERT_NE(entry, nullptr);
        AEffect* effect = entry(versionOnlyHost);
        ASSERT_NE(effect, nullptr);
        expectDeclaredRecord(*effect);
        expectEveryFunctionSet(*effect);
        expectHostFieldsClear(*effect);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }
}

TEST_F(ModuleEntry, EachEntryNameRefusesAHostThatAnswersZeroToVersion)
{
    host.version = 0;
    for (const char* name : kEntryNames)
    {
        SCOPED_TRACE(name);
        const std::size_t asked = host.requests().size();
        EXPECT_EQ(host.instantiate(library.findEntry(name)), nullptr);
        ASSERT_EQ(host.requests().size(), asked + 1) << "the version question, and nothing else";
        const HostRequest& request = host.requests().back();
        EXPECT_EQ(request.opcode, audioMasterVersion);
        EXPECT_EQ(request.index, 0);
        EXPECT_EQ(request.value, 0);
        EXPECT_EQ(request.opt, 0.0f);
    }
}

TEST_F(ModuleEntry, ParameterEntriesOfAPlugInWithoutParametersAreInert)
{
    PluginInstance instance(host, library.entry());
    AEffect* effect = instance.effect();
    for (VstInt32 index : {0, 1, -1, 1000})
    {
        SCOPED_TRACE(index);
        effect->setParameter(effect, index, 0.5f);
        EXPECT_EQ(effect->getParameter(effect, index), 0.0f);
    }
}
