// The built Quelbor.clap as a host scans it: the entry record, its factory, the one descriptor,
// what create_plugin refuses, and the extensions an instance offers.
#include "tests/support/ClapRuns.h"
#include "tests/support/TableRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Checks, through the C interface a host uses, the fixed answers the built plug-in gives: entry
// version, factory, descriptor, refused creations and offered extensions. This helper hands the
// tests the factory of the shared library object. Because that object is shared, a test that calls
// init on its entry has to balance the calls before it ends.
const clap_plugin_factory& factory()
{
    return builtClapLibrary().factory();
}

TEST(ClapEntry, SpeaksCompatibleVersionOneTwo)
{
    // The revision is left unchecked, so it can change without touching this test.
    const clap_version version = builtClapLibrary().entry().clap_version;
    EXPECT_EQ(version.major, 1u);
    EXPECT_EQ(version.minor, 2u);
}

// Hosts scan with init, may call it again before deinit, and some pass no path at all.
TEST(ClapEntry, InitAcceptsAnyPathAnyNumberOfTimes)
{
    const clap_plugin_entry& entry = builtClapLibrary().entry();
    // The cast gives the null the same type as the literals; a bare nullptr would stop the list's
    // element type from being deduced.
    for (const char* path : {"", "/nowhere/Quelbor.clap", static_cast<const char*>(nullptr)})
        EXPECT_TRUE(entry.init(path)) << (path != nullptr ? path : "(null)");
    // One deinit for each of the three init calls above. The entry must still give the same
    // factory afterwards, at the same address.
    for (int i = 0; i < 3; ++i)
        entry.deinit();
    EXPECT_EQ(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), &factory());
}

TEST(ClapEntry, GivesThePluginFactoryOnly)
{
    const clap_plugin_entry& entry = builtClapLibrary().entry();
    EXPECT_NE(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
    // Near misses show that the whole id is compared: the one with a trailing dot would pass a
    // prefix match, and the capitals a match that ignores case.
    for (const char* id : {"clap.preset-discovery-factory/2", "clap.plugin-factory.", "",
                           "CLAP.PLUGIN-FACTORY", static_cast<const char*>(nullptr)})
        EXPECT_EQ(entry.get_factory(id), nullptr) << (id != nullptr ? id : "(null)");
}

TEST(ClapFactory, DescribesOnePlugin)
{
    EXPECT_EQ(factory().get_plugin_count(&factory()), 1u);
    EXPECT_NE(factory().get_plugin_descriptor(&factory(), 0), nullptr);
    EXPECT_EQ(factory().get_plugin_descriptor(&factory(), 1), nullptr);
    // The largest index would be -1 if it were read as signed, and so would slip past a check that
    // only asked for less than 1.
    EXPECT_EQ(factory().get_plugin_descriptor(&factory(), 0xFFFFFFFFu), nullptr);
}

// Walks the array up to its null terminator, so the array itself must not be null. Copying into
// strings makes the caller's comparison one of text and order, not of pointers.
std::vector<std::string> featuresOf(const clap_plugin_descriptor& descriptor)
{
    std::vector<std::string> features;
    for (const char* const* feature = descriptor.features; *feature != nullptr; ++feature)
        features.emplace_back(*feature);
    return features;
}

TEST(ClapFactory, DescriptorNamesTheInstrument)
{
    const clap_plugin_descriptor& descriptor = *factory().get_plugin_descriptor(&factory(), 0);
    EXPECT_EQ(descriptor.clap_version.major, 1u);
    EXPECT_STREQ(descriptor.id, QUELBOR_CLAP_ID);
    EXPECT_STREQ(descriptor.name, "Quelbor");
    EXPECT_STREQ(descriptor.version, QUELBOR_VERSION);
    ASSERT_NE(descriptor.features, nullptr);
    EXPECT_EQ(featuresOf(descriptor),
              (std::vector<std::string>{"instrument", "synthesizer", "stereo"}));
    // Hosts read the optional strings without checking them.
    for (const char* text : {descriptor.vendor, descriptor.url, descriptor.manual_url,
                             descriptor.support_url, descriptor.description})
        EXPECT_NE(text, nullptr);
    // A substring search leaves the rest of the wording free to change.
    EXPECT_NE(std::strstr(descriptor.description, "44.1 kHz"), nullptr) << descriptor.description;
}

TEST(ClapFactory, CreatesNothingForAnotherIdOrWithoutAHost)
{
    ClapHost host(kTestHostName);
    for (const char* id :
         {"org.quelbor.quelbor", "", "org.quelbor.Quelbor2", static_cast<const char*>(nullptr)})
        EXPECT_EQ(factory().create_plugin(&factory(), host.record(), id), nullptr)
            << (id != nullptr ? id : "(null)");
    EXPECT_EQ(factory().create_plugin(&factory(), nullptr, QUELBOR_CLAP_ID), nullptr);

    // A copy with only the version changed: the id is valid and the host is otherwise the accepted
    // one, so the refusal can come only from version 0.9.0.
    clap_host oldHost = *host.record();
    oldHost.clap_version = {0, 9, 0};
    EXPECT_EQ(factory().create_plugin(&factory(), &oldHost, QUELBOR_CLAP_ID), nullptr);
}

// The plug-in may call its host from init on, never while it is being created.
TEST(ClapFactory, CreatingAndInitialisingAskNothingOfTheHost)
{
    // Declared outside the inner scope so that it outlives the instance, and its count is read
    // only after the instance is gone, which covers teardown as well.
    ClapHost host(kTestHostName);
    {
        ClapInstance instance(builtClapLibrary(), host, QUELBOR_CLAP_ID);
        instance.activate(44100.0);
    }
    EXPECT_EQ(host.requests(), 0);
}

// GoogleTest builds a new fixture for each test, so no test sees an instance another has used. The
// instance is never activated here: the extensions must answer before that.
class ClapExtensions : public testing::Test
{
protected:
    // Must stay above the instance, which takes it during construction and is destroyed before it.
    ClapHost host{kTestHostName};
    ClapInstance instance{builtClapLibrary(), host, QUELBOR_CLAP_ID};
};

TEST_F(ClapExtensions, OneMainStereoOutputAndNoInput)
{
    const auto* ports = instance.extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->count(instance.plugin(), true), 0u);
    ASSERT_EQ(ports->count(instance.plugin(), false), 1u);

    clap_audio_port_info info;
    // Filled with a nonzero pattern so that a field the plug-in forgets to write is noticed: an
    // unwritten id would read 0x55555555, not 0.
    std::memset(&info, 0x55, sizeof info);
    ASSERT_TRUE(ports->get(instance.plugin(), 0, false, &info));
    EXPECT_EQ(info.id, 0u);
    EXPECT_STREQ(info.name, "Output");
    // Compared for equality, not tested as a bit, so any further flag, such as one for 64-bit
    // support, fails here.
    EXPECT_EQ(info.flags, CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ(info.channel_count, 2u);
    EXPECT_STREQ(info.port_type, "stereo");
    // With no input port there is nothing the output could share a buffer with.
    EXPECT_EQ(info.in_place_pair, CLAP_INVALID_ID);

    // One index past the end, then a valid index in the wrong direction, then a valid port with
    // nowhere to write it.
    EXPECT_FALSE(ports->get(instance.plugin(), 1, false, &info));
    EXPECT_FALSE(ports->get(instance.plugin(), 0, true, &info));
    EXPECT_FALSE(ports->get(instance.plugin(), 0, false, nullptr));
}

TEST_F(ClapExtensions, OneNoteInputTakingMidiAndClapNotesPreferringMidi)
{
    const auto* ports = instance.extension<clap_plugin_note_ports>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(ports, nullptr);
    EXPECT_EQ(ports->count(instance.plugin(), false), 0u);
    ASSERT_EQ(ports->count(instance.plugin(), true), 1u);

    clap_note_port_info info;
    std::memset(&info, 0x55, sizeof info);
    ASSERT_TRUE(ports->get(instance.plugin(), 0, true, &info));
    EXPECT_EQ(info.id, 0u);
    // The exact mask, 1 | 2 = 3, so claiming MPE or MIDI 2.0 as well would fail.
    EXPECT_EQ(info.supported_dialects, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI);
    EXPECT_EQ(info.preferred_dialect, CLAP_NOTE_DIALECT_MIDI);
    EXPECT_STREQ(info.name, "Notes");

    EXPECT_FALSE(ports->get(instance.plugin(), 1, true, &info));
    EXPECT_FALSE(ports->get(instance.plugin(), 0, false, &info));
    EXPECT_FALSE(ports->get(instance.plugin(), 0, true, nullptr));
}

TEST_F(ClapExtensions, NoOtherExtension)
{
    // Two of these ids extend ones that are offered, "clap.audio-ports" and "clap.note-ports", and
    // would get an answer if only the prefix were compared.
    for (const char* id :
         {"clap.params", "clap.state", "clap.latency", "clap.tail", "clap.gui", "clap.render",
          "clap.audio-ports.", "clap.note-ports-config", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(instance.plugin()->get_extension(instance.plugin(), id), nullptr)
            << (id != nullptr ? id : "(null)");
}
} // namespace
