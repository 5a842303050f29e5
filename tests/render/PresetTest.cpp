// quelbor-render --preset run as a program on fake instruments whose level the preset sets, one
// a format: the preset's sound is rendered, by a render and by both checks, and a preset that
// cannot be read or applied fails the run with one line that names it. The LV2 fake's level is
// made by its worker, so its sound shows that the work is done and its response arrives before
// the next run.
#include "PresetFileBytes.h"
#include "ToolRun.h"
#include "WavRead.h"
#include "tests/support/MidiFileBytes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>

namespace
{
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kWorkerUri = "urn:quelbor:test:worker";

// 441 ticks a quarter note of 10 ms: a tick is a frame at 44100 Hz.
TrackBytes frameTrack()
{
    return TrackBytes().tempo(0, 10000);
}

// Note 69 held from frame 0 to frame 3000: its first sample is the level over 16.
const Bytes kHeldNote = midiFile(
    0, 441, {frameTrack().event(0, {0x90, 69, 100}).event(3000, {0x80, 69, 0}).endOfTrack()});

const std::string kFakeClass = "FA4E57A7E000000051A7E00000000001";
constexpr std::int32_t kFakeId = ('F' << 24) | ('k' << 16) | ('I' << 8) | 'n';

std::string lv2State(const std::string& plugin, float level)
{
    return "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n"
           "<> a pset:Preset ;\n"
           "    lv2:appliesTo <" +
           plugin + "> ;\n    state:state [ <urn:quelbor:test:worker#level> \"" +
           std::to_string(level) + "\"^^xsd:float ] .\n";
}

// An LV2 path that holds the fake worker instrument's bundle, so that its URI and its preset's
// are found.
class Lv2PathWithWorker
{
public:
    explicit Lv2PathWithWorker(const TempFolder& folder) : path(folder.path("lv2"))
    {
        std::filesystem::create_directories(path);
        std::filesystem::create_directory_symlink(FAKE_WORKER_LV2_BUNDLE,
                                                  path + "/fake_worker.lv2");
        setenv("LV2_PATH", path.c_str(), 1);
    }
    ~Lv2PathWithWorker() { unsetenv("LV2_PATH"); }
    Lv2PathWithWorker(const Lv2PathWithWorker&) = delete;
    Lv2PathWithWorker& operator=(const Lv2PathWithWorker&) = delete;

private:
    std::string path;
};

// A preset for one run: the --preset value, written into the test's folder when it is a file.
using PresetMaker = std::function<std::string(const TempFolder&)>;

PresetMaker file(const std::string& name, const Bytes& bytes)
{
    return [name, bytes](const TempFolder& folder) { return folder.write(name, bytes); };
}

PresetMaker named(const std::string& value)
{
    return [value](const TempFolder&) { return value; };
}

struct PresetCase
{
    std::string name;
    std::string plugin;
    PresetMaker preset; // null: none
    float level;        // what the preset sets: the first sample is level / 16
};

void PrintTo(const PresetCase& row, std::ostream* out)
{
    *out << row.name;
}

const PresetCase kPresets[] = {
    {"Vst2WithoutPreset", FAKE_LEVEL_PARAMETERS_PATH, nullptr, 1.0f},
    {"Vst2ProgramOfParameters", FAKE_LEVEL_PARAMETERS_PATH,
     file("level.fxp", fxProgram(kFakeId, {0.5f})), 0.5f},
    // The bank's second program is its current one.
    {"Vst2BankOfParameters", FAKE_LEVEL_PARAMETERS_PATH,
     file("levels.fxb",
          fxBank(kFakeId, {fxProgram(kFakeId, {0.25f}), fxProgram(kFakeId, {0.75f})}, 1)),
     0.75f},
    {"Vst2ProgramChunk", FAKE_LEVEL_CHUNK_PATH,
     file("chunk.fxp", fxProgram(kFakeId, {}, nativeFloat(0.5f))), 0.5f},
    {"Vst2BankChunk", FAKE_LEVEL_CHUNK_PATH,
     file("chunk.fxb", fxBank(kFakeId, {}, 0, nativeFloat(0.25f))), 0.25f},
    {"ClapWithoutState", FAKE_STATE_CLAP_PATH, nullptr, 1.0f},
    {"Vst3WithoutPreset", FAKE_STATE_VST3_BUNDLE, nullptr, 1.0f},
    {"Vst3Preset", FAKE_STATE_VST3_BUNDLE,
     file("level.vstpreset", vstPreset(kFakeClass, nativeFloat(0.5f))), 0.5f},
    // Hexadecimal digits in either case name the same class.
    {"Vst3PresetInLowerCase", FAKE_STATE_VST3_BUNDLE,
     file("level.vstpreset", vstPreset("fa4e57a7e000000051a7e00000000001", nativeFloat(0.25f))),
     0.25f},
    {"ClapState", FAKE_STATE_CLAP_PATH, file("level.state", nativeFloat(0.5f)), 0.5f},
    // The default state's level, made by the worker before the first run.
    {"Lv2DefaultState", FAKE_WORKER_LV2_BUNDLE, nullptr, 0.25f},
    {"Lv2DefaultStateByUri", kWorkerUri, nullptr, 0.25f},
    {"Lv2PresetUri", kWorkerUri, named("urn:quelbor:test:worker#loud"), 0.75f},
    {"Lv2PresetUriInTheBundle", FAKE_WORKER_LV2_BUNDLE, named("urn:quelbor:test:worker#loud"),
     0.75f},
    {"Lv2StateFile", FAKE_WORKER_LV2_BUNDLE, file("level.ttl", text(lv2State(kWorkerUri, 0.5f))),
     0.5f},
};

class PresetSound : public ::testing::TestWithParam<PresetCase>
{
};

TEST_P(PresetSound, RendersTheLevelThePresetSets)
{
    const PresetCase& row = GetParam();
    const TempFolder folder;
    const Lv2PathWithWorker lv2Path(folder);
    std::vector<std::string> arguments{"--plugin", row.plugin, "--tail", "0"};
    if (row.preset)
        arguments.insert(arguments.end(), {"--preset", row.preset(folder)});
    arguments.insert(arguments.end(), {folder.write("in.mid", kHeldNote), folder.path("out.wav")});
    const ToolResult result = runTool(arguments, folder);
    ASSERT_EQ(result.exitCode, kExitSuccess) << result.err;
    const WavContents wav = readWav(folder.path("out.wav"));
    ASSERT_EQ(wav.channels, 2);
    for (const std::vector<float>& channel : wav.samples)
    {
        ASSERT_GT(channel.size(), 3000u);
        EXPECT_FLOAT_EQ(channel[0], row.level / 16.0f);
        EXPECT_FLOAT_EQ(*std::max_element(channel.begin(), channel.end()), row.level / 16.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, PresetSound, ::testing::ValuesIn(kPresets),
                         [](const auto& info) { return info.param.name; });

// Work scheduled in a run is done when it returns, and its response reaches the next run: a
// program change sent at frame 1000 changes the level from the first frame of the run after the
// one that holds it.
TEST(PresetWorker, ResponsesArriveBeforeTheNextRun)
{
    struct Row
    {
        const char* block;
        std::size_t nextRun;
    };
    for (const Row row : {Row{"512", 1024}, Row{"100", 1100}, Row{"1", 1001}})
    {
        SCOPED_TRACE(row.block);
        const TempFolder folder;
        const Bytes midi = midiFile(0, 441,
                                    {frameTrack()
                                         .event(0, {0x90, 69, 100})
                                         .event(1000, {0xC0, 8})
                                         .event(2000, {0x80, 69, 0})
                                         .endOfTrack()});
        const ToolResult result =
            runTool({"--plugin", FAKE_WORKER_LV2_BUNDLE, "--block", row.block, "--tail", "0",
                     folder.write("in.mid", midi), folder.path("out.wav")},
                    folder);
        ASSERT_EQ(result.exitCode, kExitSuccess) << result.err;
        const WavContents wav = readWav(folder.path("out.wav"));
        const std::vector<float>& left = wav.samples[0];
        ASSERT_GT(left.size(), row.nextRun + 200);
        const auto loudest = [&left](std::size_t from, std::size_t to)
        {
            float peak = 0.0f;
            for (std::size_t frame = from; frame < to; ++frame)
                peak = std::max(peak, std::fabs(left[frame]));
            return peak;
        };
        EXPECT_FLOAT_EQ(loudest(0, row.nextRun), 0.25f / 16.0f);
        // A period of note 69 is about 100 frames: its peak is within 0.1% of the level.
        EXPECT_NEAR(loudest(row.nextRun, row.nextRun + 200), 0.5f / 16.0f, 0.5f / 16.0f * 1e-3);
    }
}

// The files a plug-in makes through makePath are its render's: in a folder of their own, written
// and mapped to a state's path and back, and gone once the render is over.
TEST(PresetWorker, FilesMadeForAStateGoWithTheRender)
{
    const TempFolder folder;
    const std::string report = folder.path("made.txt");
    setenv("FAKE_WORKER_PATH_FILE", report.c_str(), 1);
    const ToolResult result = runTool({"--plugin", FAKE_WORKER_LV2_BUNDLE, "--tail", "0",
                                       folder.write("in.mid", kHeldNote), folder.path("out.wav")},
                                      folder);
    unsetenv("FAKE_WORKER_PATH_FILE");
    ASSERT_EQ(result.exitCode, kExitSuccess) << result.err;
    const std::vector<std::string> lines = linesOf(contentsOf(report));
    ASSERT_EQ(lines.size(), 3u);
    const std::filesystem::path made = lines[0];
    EXPECT_THAT(made.parent_path().parent_path().filename().string(),
                StartsWith("quelbor-render-state-"));
    EXPECT_EQ(made.filename(), "level.txt");
    EXPECT_EQ(lines[1], "written");
    EXPECT_EQ(lines[2], "same");
    EXPECT_FALSE(std::filesystem::exists(made.parent_path().parent_path()));
}

// Both checks render with the preset in each of their renders.
TEST(PresetChecks, TheChecksRenderThePreset)
{
    const TempFolder folder;
    const std::string preset = folder.write("level.fxp", fxProgram(kFakeId, {0.5f}));
    const std::string input = folder.write("in.mid", kHeldNote);
    const ToolResult compared = runTool({"--compare-blocks", "1,64,512", "--plugin",
                                         FAKE_LEVEL_PARAMETERS_PATH, "--preset", preset, input},
                                        folder);
    EXPECT_EQ(compared.exitCode, kExitSuccess) << compared.out << compared.err;
    const ToolResult timing = runTool({"--check-timing", "--plugin", FAKE_WORKER_LV2_BUNDLE,
                                       "--preset", "urn:quelbor:test:worker#loud"},
                                      folder);
    EXPECT_EQ(timing.exitCode, kExitSuccess) << timing.out << timing.err;
}

// A preset that cannot be applied fails either check once, before any render is compared.
TEST(PresetChecks, APresetRefusedFailsEitherCheckWithOneLine)
{
    const TempFolder folder;
    const std::string preset = folder.write("bad.fxp", text("level = 0.5\n"));
    const std::string input = folder.write("in.mid", kHeldNote);
    const std::string line = "quelbor-render: " + preset +
                             ": not an .fxp or .fxb file: it does not start with CcnK (byte 0)\n";
    for (const std::vector<std::string>& check :
         {std::vector<std::string>{"--compare-blocks", "1,64", input},
          std::vector<std::string>{"--check-timing"}})
    {
        SCOPED_TRACE(check.front());
        std::vector<std::string> arguments = check;
        arguments.insert(arguments.end(),
                         {"--plugin", FAKE_LEVEL_PARAMETERS_PATH, "--preset", preset});
        const ToolResult result = runTool(arguments, folder);
        EXPECT_EQ(result.exitCode, kExitFailure);
        EXPECT_EQ(result.err, line);
    }
}

struct BadPreset
{
    std::string name;
    std::string plugin;
    PresetMaker preset;
    std::string problem; // in the one line
};

void PrintTo(const BadPreset& row, std::ostream* out)
{
    *out << row.name;
}

const std::string kQuelborClass = "AA03DC67C6ED4861904782C0D4B73511";

const BadPreset kBadPresets[] = {
    {"NoSuchFile", FAKE_LEVEL_PARAMETERS_PATH, named("absent.fxp"),
     "cannot open the preset: No such file or directory"},
    {"NotAnFxpFile", FAKE_LEVEL_PARAMETERS_PATH, file("text.fxp", text("level = 0.5\n")),
     "not an .fxp or .fxb file: it does not start with CcnK (byte 0)"},
    {"FxpCutInItsHeader", FAKE_LEVEL_PARAMETERS_PATH,
     file("cut.fxp", cutAfter(fxProgram(kFakeId, {0.5f}), 40)),
     "the file ends inside its program or bank (byte 28)"},
    {"FxpCutInItsParameters", FAKE_LEVEL_PARAMETERS_PATH,
     file("cut.fxp", cutAfter(fxProgram(kFakeId, {0.5f, 0.5f}), 60)),
     "2 parameters, more than the file's 4 remaining bytes hold (byte 24)"},
    {"FxpChunkLongerThanTheFile", FAKE_LEVEL_CHUNK_PATH,
     file("long.fxp", cutAfter(fxProgram(kFakeId, {}, Bytes(64, 1)), 70)),
     "64 bytes of chunk, more than the file's 10 remaining bytes hold (byte 56)"},
    {"FxbOfMoreProgramsThanItHolds", FAKE_LEVEL_PARAMETERS_PATH,
     file("many.fxb", cutAfter(fxBank(kFakeId, {fxProgram(kFakeId, {0.5f})}, 0), 160)),
     "1 programs, more than the file's 4 remaining bytes hold (byte 24)"},
    {"FxpOfAnotherPlugin", FAKE_LEVEL_PARAMETERS_PATH,
     file("other.fxp", fxProgram(('Q' << 24) | ('L' << 16) | ('B' << 8) | 'R', {0.5f})),
     "the preset is for the plug-in of unique ID QLBR, not this one's FkIn"},
    {"FxpOfOtherParameters", FAKE_LEVEL_PARAMETERS_PATH,
     file("two.fxp", fxProgram(kFakeId, {0.5f, 0.5f})),
     "the preset's program 0 holds 2 parameters; the plug-in has 1"},
    {"FxbOfMorePrograms", FAKE_LEVEL_PARAMETERS_PATH,
     file("three.fxb", fxBank(kFakeId,
                              {fxProgram(kFakeId, {0.1f}), fxProgram(kFakeId, {0.2f}),
                               fxProgram(kFakeId, {0.3f})},
                              0)),
     "the bank holds 3 programs; the plug-in has 2"},
    {"ChunkForAPluginWithoutChunks", FAKE_LEVEL_PARAMETERS_PATH,
     file("chunk.fxp", fxProgram(kFakeId, {}, nativeFloat(0.5f))),
     "the preset holds a chunk, and the plug-in takes none (no program-chunks flag)"},
    {"ClapStateRefused", FAKE_STATE_CLAP_PATH, file("short.state", Bytes{1, 2, 3}),
     "the CLAP plug-in refused the state"},
    {"ClapWithoutState", QUELBOR_CLAP_PATH, file("level.state", nativeFloat(0.5f)),
     "the CLAP plug-in has no state extension (clap.state) to load it"},
    {"NotAVstPreset", QUELBOR_VST3_BUNDLE, file("level.vstpreset", nativeFloat(0.5f)),
     "not a .vstpreset file: it does not start with VST3 (byte 0)"},
    {"VstPresetListPastTheEnd", QUELBOR_VST3_BUNDLE,
     file("far.vstpreset", vstPreset(kQuelborClass, {1, 2}, 1000)),
     "a chunk list at byte 1050, past the file's end (byte 40)"},
    {"VstPresetEntryOutsideTheFile", QUELBOR_VST3_BUNDLE,
     file("cut.vstpreset", vstPreset(kQuelborClass, {1, 2}, -2)),
     "no chunk list where the header says (\"List\") (byte 48)"},
    {"VstPresetOfAnotherClass", QUELBOR_VST3_BUNDLE,
     file("other.vstpreset", vstPreset("00112233445566778899AABBCCDDEEFF", {1, 2})),
     "the preset is for the class 00112233445566778899AABBCCDDEEFF, not this plug-in's " +
         kQuelborClass},
    {"Vst3StateRefused", FAKE_STATE_VST3_BUNDLE,
     file("short.vstpreset", vstPreset(kFakeClass, {1, 2, 3})),
     "the VST3 plug-in's component refused the state"},
    {"Lv2StateOfAnotherPlugin", FAKE_WORKER_LV2_BUNDLE,
     file("other.ttl", text(lv2State("urn:quelbor:Quelbor", 0.5f))),
     "the state is for the LV2 plug-in urn:quelbor:Quelbor, not urn:quelbor:test:worker"},
    {"Lv2StateNotTurtle", FAKE_WORKER_LV2_BUNDLE, file("broken.ttl", text("<> a [ .\n")),
     "the state names no plug-in it applies to (lv2:appliesTo)"},
    {"Lv2PresetUriUnknown", FAKE_WORKER_LV2_BUNDLE, named("urn:quelbor:test:worker#absent"),
     "no LV2 preset of this URI where the plug-in was found"},
};

class PresetRefused : public ::testing::TestWithParam<BadPreset>
{
};

TEST_P(PresetRefused, FailsTheRunWithOneLine)
{
    const BadPreset& row = GetParam();
    const TempFolder folder;
    const std::string preset = row.preset(folder);
    const ToolResult result = runTool({"--plugin", row.plugin, "--preset", preset,
                                       folder.write("in.mid", kHeldNote), folder.path("out.wav")},
                                      folder);
    EXPECT_EQ(result.exitCode, kExitFailure);
    // lilv and serd print lines of their own about a file they cannot parse.
    const std::vector<std::string> lines = linesOf(result.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "quelbor-render: " + preset + ": " + row.problem);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line)
                            { return line.rfind("quelbor-render:", 0) == 0; }),
              1);
    EXPECT_FALSE(std::filesystem::exists(folder.path("out.wav")));
}

INSTANTIATE_TEST_SUITE_P(Formats, PresetRefused, ::testing::ValuesIn(kBadPresets),
                         [](const auto& info) { return info.param.name; });
} // namespace
