// Plug-ins that turn on their host, run through the built tool: a render and --info each end in
// one line of the tool's own, leave the files as they were unless the render is whole, and take
// with them every process the plug-in started.
#include "ToolRun.h"
#include "tests/support/MidiFileBytes.h"
#include "tests/support/TableRows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const Bytes kMidi = midiFile(
    0, 480, {TrackBytes().event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0}).endOfTrack()});

// The copy of the render that the plug-in forks half-way writes nothing: the file is the one a
// render without the fork writes, and nothing is left beside it.
TEST(HostilePlugin, ThatForksLeavesTheRenderAsWithoutTheFork)
{
    TempFolder folder;
    const std::string input = folder.write("in.mid", kMidi);
    const ToolResult plain = runTool(
        {"--quiet", "--plugin", RECORDER_PLUGIN_PATH, input, folder.path("plain.wav")}, folder);
    ASSERT_EQ(plain.exitCode, kExitSuccess) << plain.err;
    const ToolResult forked = runTool(
        {"--quiet", "--plugin", FAKE_FORKS_MID_RENDER_PATH, input, folder.path("forked.wav")},
        folder);
    EXPECT_EQ(forked.exitCode, kExitSuccess) << forked.err;
    EXPECT_THAT(forked.err, IsEmpty());
    EXPECT_EQ(contentsOf(folder.path("forked.wav")), contentsOf(folder.path("plain.wav")));
    EXPECT_THAT(folder.files(), ElementsAre("forked.wav", "in.mid", "plain.wav"));
}

// URIs mapped from the plug-in's own thread while the render maps its own come back as they were
// mapped, and nothing of the map is touched once freed (the sanitizer build sees that).
TEST(HostilePlugin, ThatMapsUrisFromAThreadOfItsOwnRendersAsAnyOther)
{
    TempFolder folder;
    const std::string input = folder.write("in.mid", kMidi);
    const ToolResult result = runTool(
        {"--quiet", "--plugin", FAKE_MAPPING_LV2_BUNDLE, input, folder.path("out.wav")}, folder);
    EXPECT_EQ(result.exitCode, kExitSuccess) << result.err;
    EXPECT_THAT(result.err, IsEmpty());
    EXPECT_THAT(folder.files(), ElementsAre("in.mid", "out.wav"));
}

// A library whose entry or factory is broken, that never finishes loading, or that declares
// counts no render takes.
struct BrokenLibrary
{
    const char* name;
    const char* plugin;
    std::vector<std::string> options;
    const char* problem;
};

void PrintTo(const BrokenLibrary& row, std::ostream* out)
{
    *out << row.name;
}

const BrokenLibrary kBrokenLibraries[] = {
    {"NullInit",
     FAKE_CLAP_NULL_INIT_PATH,
     {},
     "the CLAP entry gives no init, deinit or get_factory"},
    {"NullPluginCount",
     FAKE_CLAP_NULL_COUNT_PATH,
     {},
     "the CLAP factory gives no get_plugin_count, get_plugin_descriptor or create_plugin"},
    {"NullDescriptor",
     FAKE_CLAP_NULL_DESCRIPTOR_PATH,
     {},
     "the CLAP library gives no descriptor for its plug-in"},
    {"HangsAtInit",
     FAKE_CLAP_HANGS_AT_INIT_PATH,
     {"--timeout", "1"},
     "the render did not finish within 1 s (the time limit, --timeout)"},
    // Counts no render takes are refused before anything is made for them, and in no time.
    {"PortOf2To30Channels",
     FAKE_CLAP_HUGE_PORT_PATH,
     {"--timeout", "60"},
     "the CLAP plug-in declares 1073741824 output channels by its port 0, more than the 1024 a "
     "render takes"},
    {"FactoryOf2To31Classes",
     FAKE_ENDLESS_FACTORY_VST3_BUNDLE,
     {"--timeout", "60"},
     "the factory declares 2147483647 classes, more than the 1024 a host looks through"},
};

class HostilePluginLibrary : public testing::TestWithParam<BrokenLibrary>
{
protected:
    // One line that names the plug-in once, exit status 1, nothing on standard output and no
    // file left.
    void expectRefused(const std::vector<std::string>& arguments) const
    {
        const BrokenLibrary& row = GetParam();
        std::vector<std::string> all = row.options;
        all.insert(all.end(), arguments.begin(), arguments.end());
        const std::vector<std::string> before = folder.files();
        const ToolResult result = runTool(all, folder);
        EXPECT_EQ(result.exitCode, kExitFailure) << result.err;
        EXPECT_THAT(result.out, IsEmpty());
        const std::vector<std::string> lines = linesOf(result.err);
        ASSERT_EQ(lines.size(), 1u) << result.err;
        EXPECT_THAT(lines[0], StartsWith(std::string("quelbor-render: ") + row.plugin + ": "));
        EXPECT_THAT(lines[0], HasSubstr(row.problem));
        EXPECT_EQ(lines[0].find(row.plugin), lines[0].rfind(row.plugin)) << lines[0];
        EXPECT_EQ(folder.files(), before);
    }

    TempFolder folder;
};

TEST_P(HostilePluginLibrary, FailsInfoInOneLine)
{
    expectRefused({"--info", "--plugin", GetParam().plugin});
}

TEST_P(HostilePluginLibrary, FailsARenderInOneLine)
{
    const std::string input = folder.write("in.mid", kMidi);
    expectRefused({"--plugin", GetParam().plugin, input, folder.path("out.wav")});
}

INSTANTIATE_TEST_SUITE_P(Libraries, HostilePluginLibrary, testing::ValuesIn(kBrokenLibraries),
                         RowName());

bool processExists(pid_t pid)
{
    return kill(pid, 0) == 0 || errno == EPERM;
}

// A use of the tool that loads the plug-in; "OUT" stands for a WAV file in the test's folder.
struct PluginUse
{
    const char* name;
    std::vector<std::string> arguments;
};

void PrintTo(const PluginUse& row, std::ostream* out)
{
    *out << row.name;
}

const PluginUse kPluginUses[] = {
    {"Render", {"--quiet", "--plugin", FAKE_FORKS_PATH, DEMO_MIDI_PATH, "OUT"}},
    {"Info", {"--info", "--plugin", FAKE_FORKS_PATH}},
    {"CompareBlocks", {"--compare-blocks", "64,512", "--plugin", FAKE_FORKS_PATH, DEMO_MIDI_PATH}},
};

class HostilePluginHelper : public testing::TestWithParam<PluginUse>
{
};

// The process the plug-in starts as it is opened, which would sleep for an hour, ends with the
// tool's use of it.
TEST_P(HostilePluginHelper, EndsWithTheUseOfThePlugin)
{
    TempFolder folder;
    const std::string pidFile = folder.path("forked.pid");
    setenv("FAKE_INSTRUMENT_PID_FILE", pidFile.c_str(), 1);
    const ToolResult result =
        runTool(withFiles(GetParam().arguments, "", folder.path("out.wav")), folder);
    unsetenv("FAKE_INSTRUMENT_PID_FILE");
    EXPECT_EQ(result.exitCode, kExitSuccess) << result.out << result.err;
    const pid_t forked = std::stoi(contentsOf(pidFile));
    // The process is killed when the use ends, and reaped by init soon after.
    for (int wait = 0; wait < 100 && processExists(forked); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(processExists(forked));
    if (processExists(forked))
        kill(forked, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Uses, HostilePluginHelper, testing::ValuesIn(kPluginUses), RowName());
} // namespace
