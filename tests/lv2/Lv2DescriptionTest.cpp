// The bundle as a host reads it through lilv: what it holds, the plug-in's class, version,
// features and ports.
#include "tests/support/Lv2Runs.h"

#include <lv2/core/lv2.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace
{
// All tests share the one plug-in description that builtPlugin() loads, and they only read from
// it. Nodes made through node() belong to that shared object, so tests must not free them.
class Lv2Description : public testing::Test
{
protected:
    const LilvNode* node(const char* uri) { return plugin.node(uri); }

    // The one value the description gives the plug-in for `property`, as text.
    std::string only(const char* property)
    {
        LilvNodes* values = lilv_plugin_get_value(described, node(property));
        const std::size_t count = lilv_nodes_size(values);
        // The text is copied into a string before the list that owns it is freed. With no value or
        // several, the result is empty and the check below fails the test, naming the property.
        std::string value = count == 1 ? lilv_node_as_string(lilv_nodes_get_first(values)) : "";
        lilv_nodes_free(values);
        EXPECT_EQ(count, 1u) << property;
        return value;
    }

    // Takes ownership of `nodes` and frees them, so pass only lists that lilv hands over to the
    // caller. Each node must be a URI. The set drops order and duplicates.
    std::set<std::string> uris(LilvNodes* nodes)
    {
        std::set<std::string> result;
        LILV_FOREACH(nodes, i, nodes)
        result.insert(lilv_node_as_uri(lilv_nodes_get(nodes, i)));
        lilv_nodes_free(nodes);
        return result;
    }

    // Declared before `described`, which is initialized from it.
    Lv2Plugin& plugin = builtPlugin();
    const LilvPlugin* described = plugin.plugin();
};

TEST_F(Lv2Description, TheBundleHoldsTheManifestTheDescriptionAndTheBinary)
{
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(QUELBOR_LV2_BUNDLE))
        files.insert(entry.path().filename().string());
    // Compares the whole set, so a stray file in the bundle fails just as a lacking one does.
    EXPECT_EQ(files, (std::set<std::string>{"manifest.ttl", "Quelbor.ttl", "Quelbor.so"}));
    EXPECT_TRUE(lilv_plugin_verify(described));
    // The URI node belongs to the plug-in and is not freed, unlike the name node below, which lilv
    // makes for the caller.
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_get_uri(described)), QUELBOR_LV2_URI);
    LilvNode* name = lilv_plugin_get_name(described);
    EXPECT_STREQ(lilv_node_as_string(name), "Quelbor");
    lilv_node_free(name);
}

TEST_F(Lv2Description, AnInstrumentOfTheProjectsVersion)
{
    const LilvPluginClass* pluginClass = lilv_plugin_get_class(described);
    EXPECT_STREQ(lilv_node_as_uri(lilv_plugin_class_get_uri(pluginClass)),
                 LV2_CORE__InstrumentPlugin);
    // Compared as text with the numbers the build defines, so the description and the build have
    // to change together.
    EXPECT_EQ(only(LV2_CORE__minorVersion), std::to_string(QUELBOR_LV2_MINOR_VERSION));
    EXPECT_EQ(only(LV2_CORE__microVersion), std::to_string(QUELBOR_LV2_MICRO_VERSION));
}

// By lv2core, an odd minor or micro version, or a minor version of 0, marks a development
// version, which hosts hide from users by default.
TEST_F(Lv2Description, AVersionThatHostsShowAsARelease)
{
    // A lacking version gives an empty string, on which stoi throws, and that fails the test too.
    const int minor = std::stoi(only(LV2_CORE__minorVersion));
    const int micro = std::stoi(only(LV2_CORE__microVersion));
    // Needs its own check because 0 is even. A version of 2.0 passes; 0.2, 3.0 and 2.1 fail.
    EXPECT_GT(minor, 0);
    EXPECT_EQ(minor % 2, 0) << minor;
    EXPECT_EQ(micro % 2, 0) << micro;
}

// What plug-in lists show of who made it and under which licence.
TEST_F(Lv2Description, NamesItsLicenceAndItsDevelopers)
{
    EXPECT_EQ(only(LILV_NS_DOAP "license"), "https://spdx.org/licenses/MIT");
    // Compares the nodes' text, so both properties have to refer to the same node.
    EXPECT_EQ(only(LILV_NS_DOAP "developer"), only(LILV_NS_DOAP "maintainer"));
    LilvNode* name = lilv_plugin_get_author_name(described);
    LilvNode* email = lilv_plugin_get_author_email(described);
    // An absent name or address becomes an empty string, which fails the comparison without a null
    // node being read.
    EXPECT_STREQ(name != nullptr ? lilv_node_as_string(name) : "", "The Quelbor developers");
    EXPECT_STREQ(email != nullptr ? lilv_node_as_uri(email) : "", "mailto:quelbor@example.org");
    lilv_node_free(name);
    lilv_node_free(email);
}

// The tuning is fixed, and the description says so where hosts show it.
TEST_F(Lv2Description, TheCommentTellsOfTheFixedTuning)
{
    LilvNodes* comments = lilv_plugin_get_value(described, node(LILV_NS_RDFS "comment"));
    // Stops here unless there is exactly one comment, since the next line reads the first.
    ASSERT_EQ(lilv_nodes_size(comments), 1u);
    const std::string comment = lilv_node_as_string(lilv_nodes_get_first(comments));
    lilv_nodes_free(comments);
    EXPECT_NE(comment.find("44100 frames per second whatever rate the host runs at"),
              std::string::npos)
        << comment;
}

TEST_F(Lv2Description, RequiresOnlyUridMapAndIsHardRealTimeCapable)
{
    // The tests' own host offers urid:map and nothing else, so a further required feature would
    // also have to be added to Lv2Plugin.
    EXPECT_EQ(uris(lilv_plugin_get_required_features(described)),
              (std::set<std::string>{LV2_URID__map}));
    EXPECT_EQ(uris(lilv_plugin_get_optional_features(described)),
              (std::set<std::string>{LV2_CORE__hardRTCapable}));
}

TEST_F(Lv2Description, OneMidiSequenceInAndTwoAudioOutputs)
{
    // Stops on any other count, so that indexes 0 to 2 below are valid. Lv2Instance connects its
    // buffers by these same indexes; a new port order has to be made there too.
    ASSERT_EQ(lilv_plugin_get_num_ports(described), 3u);
    const LilvPort* midiIn = lilv_plugin_get_port_by_index(described, 0);
    EXPECT_TRUE(lilv_port_is_a(described, midiIn, node(LV2_CORE__InputPort)));
    EXPECT_TRUE(lilv_port_is_a(described, midiIn, node(LV2_ATOM__AtomPort)));
    EXPECT_TRUE(lilv_port_supports_event(described, midiIn, node(LV2_MIDI__MidiEvent)));
    EXPECT_EQ(uris(lilv_port_get_value(described, midiIn, node(LV2_ATOM__bufferType))),
              (std::set<std::string>{LV2_ATOM__Sequence}));
    EXPECT_EQ(uris(lilv_port_get_value(described, midiIn, node(LV2_CORE__designation))),
              (std::set<std::string>{LV2_CORE__control}));
    // Looks the port up by its role and expects the very same port object as index 0.
    EXPECT_EQ(lilv_plugin_get_port_by_designation(described, node(LV2_CORE__InputPort),
                                                  node(LV2_CORE__control)),
              midiIn);

    for (const auto& [index, symbol] : {std::pair{1u, "out_left"}, std::pair{2u, "out_right"}})
    {
        const LilvPort* output = lilv_plugin_get_port_by_index(described, index);
        EXPECT_TRUE(lilv_port_is_a(described, output, node(LV2_CORE__OutputPort))) << symbol;
        EXPECT_TRUE(lilv_port_is_a(described, output, node(LV2_CORE__AudioPort))) << symbol;
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(described, output)), symbol);
    }
    // Counts ports that are in all the listed classes at once, here audio inputs; the null ends
    // the list.
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(described, node(LV2_CORE__AudioPort),
                                                 node(LV2_CORE__InputPort), nullptr),
              0u);
    EXPECT_EQ(lilv_plugin_get_num_ports_of_class(described, node(LV2_CORE__ControlPort), nullptr),
              0u);
}
} // namespace
