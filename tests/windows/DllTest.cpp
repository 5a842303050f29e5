// Quelbor.dll as a Windows host sees it: loaded with LoadLibrary, created through either export
// name, driven only through its AEffect record.
#include "host/Host.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// Each test runs once per export name, which arrives as the test parameter. The library and the
// host are fixture members, so a PluginInstance local to a test body is destroyed before either of
// them.
class QuelborDll : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        // The lookup sits in SetUp because a fatal assertion cannot be used in a constructor. When
        // it fails, GoogleTest skips the test body, so entry() is never null inside a test.
        entryPoint = library.findEntry(GetParam());
        ASSERT_NE(entryPoint, nullptr) << GetParam() << " is not exported";
    }

    VstPluginMainProc entry() const { return entryPoint; }

    PluginLibrary library{QUELBOR_MODULE_PATH};
    Host host;

private:
    VstPluginMainProc entryPoint = nullptr;
};

INSTANTIATE_TEST_SUITE_P(EntryNames, QuelborDll, ::testing::Values("VSTPluginMain", "main"));

TEST_P(QuelborDll, DeclaresATwoInTwoOutSynthWithOneProgram)
{
    PluginInstance instance(host, entry());
    const AEffect& effect = *instance.effect();
    EXPECT_EQ(effect.magic, kEffectMagic);
    // The whole word is compared, so one flag bit too many fails just as one missing does.
    EXPECT_EQ(effect.flags, 0x110);
    EXPECT_EQ(effect.uniqueID, fourCharCode('Q', 'L', 'B', 'R'));
    EXPECT_EQ(effect.numPrograms, 1);
    EXPECT_EQ(effect.numParams, 0);
    EXPECT_EQ(effect.numInputs, 2);
    EXPECT_EQ(effect.numOutputs, 2);
    EXPECT_EQ(effect.version, 1);
    EXPECT_EQ(effect.initialDelay, 0);
    EXPECT_NE(effect.object, nullptr);
    EXPECT_NE(effect.dispatcher, nullptr);
    EXPECT_NE(effect.process, nullptr);
    EXPECT_NE(effect.setParameter, nullptr);
    EXPECT_NE(effect.getParameter, nullptr);
    EXPECT_NE(effect.processReplacing, nullptr);
    EXPECT_NE(effect.processDoubleReplacing, nullptr);
}

TEST_P(QuelborDll, ReturnsNullToAHostThatAnswersNoVersion)
{
    // Set before instantiate, because the null result is expected from that very call.
    host.version = 0;
    EXPECT_EQ(host.instantiate(entry()), nullptr);
}

TEST_P(QuelborDll, AnswersAsASynthAndAsksForMidiOnResume)
{
    PluginInstance instance(host, entry());
    EXPECT_EQ(instance.dispatch(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(instance.dispatch(effGetVstVersion), kVstVersion);
    char canDo[] = "receiveVstMidiEvent";
    EXPECT_EQ(instance.dispatch(effCanDo, 0, 0, canDo), 0);

    std::array<char, kVstMaxVendorStrLen> vendor;
    vendor.fill('x');
    EXPECT_EQ(instance.dispatch(effGetVendorString, 0, 0, vendor.data()), 0);
    EXPECT_EQ(vendor.back(), 'x') << "the host's buffer was written";

    instance.start(44100.0f, 512);
    // Exactly one request means the search below must find it, so wantMidi can be dereferenced;
    // hence ASSERT rather than EXPECT.
    ASSERT_EQ(host.countRequests(audioMasterWantMidi), 1);
    const auto wantMidi = std::find_if(host.requests().begin(), host.requests().end(),
                                       [](const HostRequest& request)
                                       { return request.opcode == audioMasterWantMidi; });
    EXPECT_EQ(wantMidi->value, 1);
}

TEST_P(QuelborDll, IsSilentWithEveryVoiceFreeEvenInPlace)
{
    PluginInstance instance(host, entry());
    instance.start(44100.0f, 64);
    std::array<float, 64> left;
    std::array<float, 64> right;
    left.fill(0.75f);
    right.fill(-0.75f);
    // The same two buffers serve as input and output. They start non-zero, so samples passed
    // through, mixed into or left unwritten would show up as something other than silence.
    float* channels[] = {left.data(), right.data()};
    instance.processReplacing(channels, channels, 64);
    for (std::size_t i = 0; i < left.size(); ++i)
    {
        // -0.0f == 0.0f is true, so the sign bit is tested too: positive zero alone passes.
        ASSERT_TRUE(left[i] == 0.0f && !std::signbit(left[i])) << "frame " << i;
        ASSERT_TRUE(right[i] == 0.0f && !std::signbit(right[i])) << "frame " << i;
    }
}
} // namespace
