// The command line resolved once, at the edge: what each name given becomes in the record that
// everything below main takes.
#include "tools/render/Invocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
Invocation resolved(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "quelbor-render");
    return resolveCommandLine(
        parseCommandLine(static_cast<int>(arguments.size()), arguments.data()));
}

TEST(Invocation, NamesEachFileOnce)
{
    const struct
    {
        std::vector<const char*> arguments;
        NamedFile input;
        NamedFile output;
    } rows[] = {
        {{"in.mid", "out.wav"}, {"in.mid", "in.mid", false}, {"out.wav", "out.wav", false}},
        {{"-", "out.wav"}, {"-", "standard input", true}, {"out.wav", "out.wav", false}},
        {{"in.mid", "-"}, {"in.mid", "in.mid", false}, {"-", "standard output", true}},
        {{"--", "-", "-"}, {"-", "standard input", true}, {"-", "standard output", true}},
        {{"--info"}, {"", "", false}, {"", "", false}},
    };
    for (const auto& row : rows)
    {
        const Invocation invocation = resolved(row.arguments);
        SCOPED_TRACE(row.input.shown + " -> " + row.output.shown);
        EXPECT_EQ(invocation.input.path, row.input.path);
        EXPECT_EQ(invocation.input.shown, row.input.shown);
        EXPECT_EQ(invocation.input.standardStream, row.input.standardStream);
        EXPECT_EQ(invocation.output.path, row.output.path);
        EXPECT_EQ(invocation.output.shown, row.output.shown);
        EXPECT_EQ(invocation.output.standardStream, row.output.standardStream);
    }
}

// dlopen looks a name without a slash up in the system's folders: a file named on the command
// line is loaded by its absolute path, while messages keep the name as given.
TEST(Invocation, ChoosesThePluginOnce)
{
    const std::string here = std::filesystem::current_path().string();
    const struct
    {
        const char* plugin;
        std::string loaded;
        PluginFormat format;
    } rows[] = {
        {"Quelbor.so", here + "/Quelbor.so", PluginFormat::Vst2},
        {"/opt/x/synth.clap", "/opt/x/synth.clap", PluginFormat::Clap},
        {"plugins/synth.vst3", here + "/plugins/synth.vst3", PluginFormat::Vst3},
        {"urn:quelbor:synth", "urn:quelbor:synth", PluginFormat::Lv2},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.plugin);
        const Invocation invocation =
            resolved({"--plugin", row.plugin, "--preset", "warm.fxp", "in.mid", "out.wav"});
        EXPECT_EQ(invocation.plugin.named, row.plugin);
        EXPECT_EQ(invocation.plugin.path, row.loaded);
        EXPECT_EQ(invocation.plugin.format, row.format);
        EXPECT_EQ(invocation.plugin.preset, "warm.fxp");
    }
    EXPECT_EQ(resolved({"in.mid", "out.wav"}).plugin.named, defaultPluginPath());
}
} // namespace
