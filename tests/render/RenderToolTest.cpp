// quelbor-render run as a program on MIDI files the tests write, with the built Quelbor.so
// found by default: where notes land, what the WAV holds, what is printed.
#include "BusyFile.h"
#include "FakeKeys.h"
#include "InstrumentModel.h"
#include "ToolRun.h"

#include "WavRead.h"
#include "host/Vst3Host.h"
#include "midi/PackedMidiMsg.h"
#include "synth/Quelbor.h"
#include "tests/support/MidiFileBytes.h"

#include <sndfile.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class RenderTool : public ::testing::Test
{
protected:
    // Renders `midi` with `options` and reads the WAV back; the run must succeed.
    WavContents render(const Bytes& midi, std::vector<std::string> options = {})
    {
        const std::string input = folder.write("in.mid", midi);
        options.insert(options.end(), {input, folder.path("out.wav")});
        last = runTool(options, folder);
        EXPECT_EQ(last.exitCode, 0) << last.err;
        return readWav(folder.path("out.wav"));
    }

    TempFolder folder;
    ToolResult last;
};

// Format 0 at 480 ticks a quarter and the default 120 bpm: a tick is 735/16 frames at 44.1 kHz.
// The note-off and the second note come by running status, the first note-off as a note-on
// of velocity 0. Tick 600 is frame 27562.5, which the rounding rule takes to 27563.
TEST_F(RenderTool, PlacesTheNotesOfAFormat0FileOnTheirExactFrames)
{
    const Bytes midi = midiFile(0, 480,
                                {TrackBytes()
                                     .event(16, {kMidiNoteOn, 69, 100})
                                     .event(480, {69, 0})
                                     .event(104, {72, 90})
                                     .event(360, {kMidiNoteOff, 72, 0})
                                     .endOfTrack(40)});
    const WavContents wav = render(midi, {"--tail", "0.1"});

    const std::int64_t end = 45938 + 4410; // End of Track at tick 1000, then the tail
    ASSERT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleRate, 44100);
    ASSERT_EQ(static_cast<std::int64_t>(wav.samples[0].size()), end);
    EXPECT_EQ(wav.samples[0], wav.samples[1]);
    const std::vector<float> expected = expectedOutput(
        {{735, 69, true}, {22785, 69, false}, {27563, 72, true}, {44100, 72, false}}, end);
    EXPECT_EQ(wav.samples[0], expected);
    const std::vector<float> firstNote(wav.samples[0].begin(), wav.samples[0].begin() + 25000);
    EXPECT_EQ(soundingSpan(firstNote), (std::pair<std::int64_t, std::int64_t>{735, 22785}));
    const std::vector<float> secondNote(wav.samples[0].begin() + 25000, wav.samples[0].end());
    EXPECT_EQ(soundingSpan(secondNote),
              (std::pair<std::int64_t, std::int64_t>{27563 - 25000, 44100 - 25000}));
}

// Format 1: the tempo track doubles the speed at tick 192 (one second in), two tracks overlap,
// and at tick 288 track 1 releases note 60 just before track 2 starts it again: in file order
// the new note takes the freed voice 0, whose counter starts over.
TEST_F(RenderTool, MergesFormat1TracksThroughTheirTempoMapInFileOrder)
{
    const Bytes midi = midiFile(1, 96,
                                {TrackBytes().tempo(0, 500000).tempo(192, 250000).endOfTrack(192),
                                 TrackBytes()
                                     .event(48, {kMidiNoteOn, 60, 100})
                                     .event(240, {kMidiNoteOff, 60, 0})
                                     .endOfTrack(),
                                 TrackBytes()
                                     .event(192, {0x91, 64, 100})
                                     .event(48, {0x81, 64, 0})
                                     .event(48, {0x91, 60, 100})
                                     .event(48, {60, 0})
                                     .endOfTrack()});
    const WavContents wav = render(midi, {"--tail", "0"});

    // Tick 240 is 1.125 s (frame 49612.5), tick 336 1.375 s (frame 60637.5), the tempo
    // track's end at tick 384 1.5 s.
    const std::int64_t end = 66150;
    ASSERT_EQ(static_cast<std::int64_t>(wav.samples[0].size()), end);
    EXPECT_EQ(wav.samples[0], expectedOutput({{11025, 60, true},
                                              {44100, 64, true},
                                              {49613, 64, false},
                                              {55125, 60, false},
                                              {55125, 60, true},
                                              {60638, 60, false}},
                                             end));
    EXPECT_EQ(wav.samples[0][55125], 0.0f); // voice 0 starts over: sin(0)
    EXPECT_NE(wav.samples[0][55126], 0.0f);
}

TEST_F(RenderTool, GivesTheSameSamplesWhateverTheBlockSize)
{
    const WavContents reference = render(busyFile(), {"--block", "1", "--tail", "0.01"});
    const std::string referenceSummary = last.out;
    EXPECT_THAT(referenceSummary, HasSubstr("; 321 events sent"));
    for (const char* block : {"7", "64", "255", "512", "4096"})
    {
        const WavContents wav = render(busyFile(), {"--block", block, "--tail", "0.01"});
        EXPECT_EQ(wav.samples, reference.samples) << "--block " << block;
        EXPECT_EQ(last.out, referenceSummary) << "--block " << block;
    }

    // Ticks 3, 10, 15 ... 55, 56: frames 138, 459, 689, ..., 2527, 2573.
    std::vector<NoteChange> changes;
    for (int note = 60; note < 69; ++note)
        changes.push_back({138, note, true});
    for (int i = 0; i < 150; ++i)
        changes.insert(changes.end(), {{459, 80, true}, {459, 80, false}});
    changes.insert(changes.end(), {{459, 61, false}, {459, 90, true}});
    for (int note = 60; note < 69; ++note)
        changes.push_back(
            {static_cast<std::int64_t>(std::floor((10 + 5 * (note - 59)) * 45.9375 + 0.5)), note,
             false});
    changes.push_back({2573, 90, false});
    EXPECT_EQ(reference.samples[0],
              expectedOutput(changes, static_cast<std::int64_t>(reference.samples[0].size())));
}

TEST_F(RenderTool, PlacesEventsAtTheChosenRateAndRendersTheTailAfterTheLastEvent)
{
    const Bytes midi = midiFile(0, 480,
                                {TrackBytes()
                                     .event(480, {kMidiNoteOn, 69, 100})
                                     .event(480, {kMidiNoteOff, 69, 0})
                                     .endOfTrack(480)});
    const WavContents wav = render(midi, {"--rate", "48000", "--tail", "0.5"});
    EXPECT_EQ(wav.sampleRate, 48000);
    ASSERT_EQ(wav.samples[0].size(), 72000u + 24000u);
    EXPECT_EQ(wav.samples[0], expectedOutput({{24000, 69, true}, {48000, 69, false}}, 96000));
    EXPECT_THAT(last.out, HasSubstr("2.000 s, 96000 frames at 48000 Hz"));
}

// As GNU tools take them: `--option=value` or `--option value`, and `--` before a file whose
// name starts with "-" (the tool runs in the test's folder).
TEST_F(RenderTool, TakesOptionsInEitherFormAnywhere)
{
    const Bytes midi =
        midiFile(0, 480, {TrackBytes().event(0, {kMidiNoteOn, 69, 100}).endOfTrack(480)});
    const WavContents spaced = render(midi, {"--rate", "48000", "--tail", "0.5"});
    folder.write("-in.mid", midi);
    last = runTool({"--rate=48000", "--tail=0.5", "--", "-in.mid", "out.wav"}, folder);
    EXPECT_EQ(last.exitCode, 0) << last.err;
    EXPECT_EQ(readWav(folder.path("out.wav")).samples, spaced.samples);
}

// With no tail, the render still holds the frame of the last event, so that it is sent.
TEST_F(RenderTool, SendsAnEventOnTheVeryLastTick)
{
    const Bytes midi =
        midiFile(0, 480, {TrackBytes().event(480, {kMidiNoteOn, 69, 100}).endOfTrack()});
    const WavContents wav = render(midi, {"--tail", "0"});
    EXPECT_EQ(wav.samples[0].size(), 22051u);
    EXPECT_THAT(last.out, HasSubstr("; 1 events sent"));
}

TEST_F(RenderTool, WritesIntegerFormatsCloseToTheFloatRender)
{
    const Bytes midi = midiFile(0, 480,
                                {TrackBytes()
                                     .event(0, {kMidiNoteOn, 69, 100})
                                     .event(0, {kMidiNoteOn, 76, 100})
                                     .event(960, {kMidiNoteOff, 69, 0})
                                     .endOfTrack()});
    const WavContents floats = render(midi, {"--tail", "0"});
    EXPECT_EQ(floats.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    const std::pair<const char*, int> formats[] = {{"16", SF_FORMAT_PCM_16},
                                                   {"24", SF_FORMAT_PCM_24}};
    for (const auto& [name, subtype] : formats)
    {
        const WavContents wav = render(midi, {"--format", name, "--tail", "0"});
        EXPECT_EQ(wav.format, SF_FORMAT_WAV | subtype) << name;
        ASSERT_EQ(wav.samples[0].size(), floats.samples[0].size());
        const float step = subtype == SF_FORMAT_PCM_16 ? 1.0f / 32768 : 1.0f / 8388608;
        for (std::size_t i = 0; i < wav.samples[0].size(); ++i)
            ASSERT_NEAR(wav.samples[0][i], floats.samples[0][i], step) << name << " frame " << i;
    }
}

// A file whose damage is plain plays as the undamaged file, with a warning naming it.
TEST_F(RenderTool, RepairsPlainDamageWithAWarningOnStderr)
{
    const TrackBytes notes =
        TrackBytes().event(0, {kMidiNoteOn, 69, 100}).event(480, {kMidiNoteOff, 69, 0});
    const WavContents undamaged = render(midiFile(0, 480, {TrackBytes(notes).endOfTrack()}));
    EXPECT_THAT(last.err, IsEmpty());
    const WavContents repaired = render(midiFile(0, 480, {notes}), {"--quiet"});
    EXPECT_THAT(linesOf(last.err),
                ElementsAre("quelbor-render: " + folder.path("in.mid") +
                            ": warning: track 1: the track ends without an End of Track event "
                            "(byte 31); ended after its last event"));
    EXPECT_EQ(repaired.samples, undamaged.samples);
}

// The same input and options give the same bytes: no time stamp in the file.
TEST_F(RenderTool, WritesTheSameBytesForTheSameInput)
{
    const Bytes midi =
        midiFile(0, 480, {TrackBytes().event(0, {kMidiNoteOn, 69, 100}).endOfTrack()});
    for (const char* format : {"float", "16", "24"})
    {
        render(midi, {"--format", format, "--tail", "0.1"});
        const std::string first = contentsOf(folder.path("out.wav"));
        render(midi, {"--format", format, "--tail", "0.1"});
        EXPECT_EQ(contentsOf(folder.path("out.wav")), first) << format;
    }
}

// Every other build of the instrument, named as each format names it, writes the bytes the VST
// module writes, and says what it is.
TEST_F(RenderTool, PlaysEveryFormatAsTheModule)
{
    const ToolResult module = runTool({DEMO_MIDI_PATH, folder.path("module.wav")}, folder);
    ASSERT_EQ(module.exitCode, 0) << module.err;
    const std::string expected = contentsOf(folder.path("module.wav"));
    ASSERT_FALSE(expected.empty());
    struct Build
    {
        std::string plugin;
        std::string info; // after the plug-in's line
    };
    // An LV2 bundle is known by its manifest, whatever its name.
    const std::string unnamed = folder.path("QuelborBundle");
    std::filesystem::copy(QUELBOR_LV2_BUNDLE, unnamed, std::filesystem::copy_options::recursive);
    const Build builds[] = {
        {unnamed, "format:      LV2\n"
                  "name:        Quelbor\n"
                  "URI:         urn:quelbor:Quelbor\n"
                  "outputs:     2\n"
                  "delay:       0 frames (declared)\n"},
        {QUELBOR_LV2_BUNDLE, "format:      LV2\n"
                             "name:        Quelbor\n"
                             "URI:         urn:quelbor:Quelbor\n"
                             "outputs:     2\n"
                             "delay:       0 frames (declared)\n"},
        {"urn:quelbor:Quelbor", "format:      LV2\n"
                                "name:        Quelbor\n"
                                "URI:         urn:quelbor:Quelbor\n"
                                "outputs:     2\n"
                                "delay:       0 frames (declared)\n"},
        {QUELBOR_CLAP_PATH, "format:      CLAP\n"
                            "name:        Quelbor\n"
                            "id:          org.quelbor.Quelbor\n"
                            "vendor:      \n"
                            "version:     " QUELBOR_VERSION "\n"
                            "outputs:     2\n"
                            "delay:       0 frames (declared)\n"},
        {QUELBOR_VST3_BUNDLE, "format:      VST3\n"
                              "name:        Quelbor\n"
                              "vendor:      The Quelbor developers\n"
                              "outputs:     2\n"
                              "delay:       0 frames (declared)\n"},
    };
    // An LV2 URI is looked up in the LV2 path.
    setenv("LV2_PATH", std::filesystem::path(QUELBOR_LV2_BUNDLE).parent_path().c_str(), 1);
    for (const Build& build : builds)
    {
        const ToolResult render =
            runTool({"--plugin", build.plugin, DEMO_MIDI_PATH, folder.path("other.wav")}, folder);
        EXPECT_EQ(render.exitCode, 0) << build.plugin << ": " << render.err;
        EXPECT_EQ(contentsOf(folder.path("other.wav")), expected) << build.plugin;
        const ToolResult info = runTool({"--info", "--plugin", build.plugin}, folder);
        EXPECT_EQ(info.out, "plug-in:     " + build.plugin + "\n" + build.info);
    }
    unsetenv("LV2_PATH");
}

// Instruments only are listed, from each format's path searched below too, each with the value
// --plugin takes; a plug-in that cannot be loaded is marked with why; what is no plug-in of a
// format (a library without its entry, the binary inside another format's bundle) and what is
// no instrument (an effect) are left out; lilv says nothing of a broken bundle.
TEST_F(RenderTool, ListsTheInstrumentsInEachFormatsPath)
{
    namespace fs = std::filesystem;
    for (const char* below :
         {"vst/deeper", "vst/Organ", "clap", "vst3/Empty.vst3/Contents", "lv2/Broken.lv2"})
        fs::create_directories(folder.path(below));
    fs::copy_file(FAKE_EXACT_PATH, folder.path("vst/deeper/Two.so"));
    fs::copy_file(FAKE_EXACT_PATH, folder.path("vst/One.so"));
    fs::copy_file(FAKE_EFFECT_PATH, folder.path("vst/Effect.so"));
    fs::copy_file(NO_ENTRY_PLUGIN_PATH, folder.path("vst/Library.so"));
    fs::copy_file(FAKE_EXITS_ON_LOAD_PATH, folder.path("vst/Exits.so"));
    // An LV2 bundle whose name does not say so, and another format's bundle.
    fs::copy_file(FAKE_EXACT_PATH, folder.path("vst/Organ/organ.so"));
    std::ofstream(folder.path("vst/Organ/manifest.ttl")) << "\n";
    fs::create_directory_symlink(QUELBOR_VST3_BUNDLE, folder.path("vst/Quelbor.vst3"));
    fs::copy_file(QUELBOR_CLAP_PATH, folder.path("clap/Quelbor.clap"));
    fs::copy_file(FAKE_EXACT_PATH, folder.path("clap/NoClap.clap"));
    fs::create_directory_symlink(QUELBOR_VST3_BUNDLE, folder.path("vst3/Quelbor.vst3"));
    // Without the bundle that describes LV2's classes.
    fs::create_directory_symlink(QUELBOR_LV2_BUNDLE, folder.path("lv2/Quelbor.lv2"));
    std::ofstream(folder.path("lv2/Broken.lv2/manifest.ttl")) << "this is not Turtle @ <\n";
    const std::pair<const char*, std::string> paths[] = {{"VST_PATH", folder.path("vst")},
                                                         {"CLAP_PATH", folder.path("clap")},
                                                         {"VST3_PATH", folder.path("vst3")},
                                                         {"LV2_PATH", folder.path("lv2")}};
    for (const auto& [variable, value] : paths)
        setenv(variable, value.c_str(), 1);
    const ToolResult result = runTool({"--list-plugins"}, folder);
    for (const auto& [variable, value] : paths)
        unsetenv(variable);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string empty = folder.path("vst3/Empty.vst3");
    EXPECT_THAT(linesOf(result.out),
                ElementsAre("VST 2.4\tExits\t" + folder.path("vst/Exits.so") +
                                "\tcannot be loaded: it ended the process with exit status 0 "
                                "as it was loaded",
                            "VST 2.4\tOne\t" + folder.path("vst/One.so"),
                            "VST 2.4\tTwo\t" + folder.path("vst/deeper/Two.so"),
                            "LV2\tQuelbor\turn:quelbor:Quelbor",
                            "CLAP\tQuelbor\t" + folder.path("clap/Quelbor.clap"),
                            AllOf(StartsWith("VST3\tEmpty\t" + empty +
                                             "\tcannot be loaded: " + empty + "/Contents/"),
                                  EndsWith(".so: cannot open shared object file: No such file or "
                                           "directory")),
                            "VST3\tQuelbor\t" + folder.path("vst3/Quelbor.vst3")));
    EXPECT_THAT(result.err, IsEmpty());
}

// sox reads every format without a warning, and finds the samples libsndfile reads.
TEST_F(RenderTool, WritesWavFilesThatSoxReadsWithoutAWarning)
{
    const Bytes midi = midiFile(0, 480,
                                {TrackBytes()
                                     .event(0, {kMidiNoteOn, 69, 100})
                                     .event(0, {kMidiNoteOn, 76, 100})
                                     .endOfTrack(480)});
    for (const char* format : {"float", "16", "24"})
    {
        const WavContents wav = render(midi, {"--format", format, "--tail", "0"});
        const ToolResult sox = runProgram(
            "sox", {folder.path("out.wav"), "-t", "f32", folder.path("out.f32")}, folder);
        if (sox.exitCode == 127)
            GTEST_SKIP() << "sox is not installed (scripts/install-deps.sh test installs it)";
        EXPECT_EQ(sox.exitCode, 0) << sox.err;
        EXPECT_THAT(sox.err, IsEmpty()) << format;
        const std::string raw = contentsOf(folder.path("out.f32"));
        std::vector<float> soxSamples(raw.size() / sizeof(float));
        std::memcpy(soxSamples.data(), raw.data(), soxSamples.size() * sizeof(float));
        std::vector<float> interleaved;
        for (std::size_t frame = 0; frame < wav.samples[0].size(); ++frame)
            interleaved.insert(interleaved.end(), {wav.samples[0][frame], wav.samples[1][frame]});
        // sox holds samples as 32-bit integers: a float comes back within its own precision.
        const float tolerance = std::string(format) == "float" ? 1.0f / (1 << 24) : 0.0f;
        ASSERT_EQ(soxSamples.size(), interleaved.size()) << format;
        for (std::size_t i = 0; i < soxSamples.size(); ++i)
            ASSERT_NEAR(soxSamples[i], interleaved[i], tolerance) << format << " sample " << i;
    }
}

TEST_F(RenderTool, SummarisesTheRenderInOneLineUnlessQuiet)
{
    const Bytes midi =
        midiFile(0, 480, {TrackBytes().event(0, {kMidiNoteOn, 69, 100}).endOfTrack(960)});
    render(midi);
    EXPECT_THAT(linesOf(last.out),
                ElementsAre(folder.path("out.wav") +
                            ": 2.000 s, 88200 frames at 44100 Hz, 32-bit float; peak 0.1250 "
                            "0.1250, RMS 0.0884 0.0884; 1 events sent"));
    EXPECT_THAT(last.err, IsEmpty());

    render(midi, {"--quiet"});
    EXPECT_THAT(last.out, IsEmpty());
    EXPECT_THAT(last.err, IsEmpty());
}

TEST_F(RenderTool, InfoPrintsWhatTheInstrumentDeclares)
{
    const ToolResult result = runTool({"--info"}, folder);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("plug-in:     " QUELBOR_MODULE_PATH "\n"));
    EXPECT_THAT(result.out, HasSubstr("name:        (not given)\n"
                                      "unique ID:   QLBR (0x514C4252)\n"
                                      "inputs:      2\n"
                                      "outputs:     2\n"
                                      "flags:       0x110 (can replace, is synth)\n"
                                      "category:    2 (synth)\n"
                                      "VST version: 2400\n"
                                      "delay:       0 frames (declared)\n"));
    // The delay the onset probe takes as on time, in every format, where the format gives it:
    // once started, activated or run.
    for (const char* plugin : {FAKE_DECLARED_DELAY_PATH, FAKE_LV2_LATENCY_BUNDLE,
                               FAKE_VST3_LATENCY_BUNDLE, FAKE_CLAP_LATENCY_PATH})
    {
        const ToolResult delayed = runTool({"--info", "--plugin", plugin}, folder);
        EXPECT_EQ(delayed.exitCode, 0) << plugin << ": " << delayed.err;
        EXPECT_THAT(delayed.out, HasSubstr("\ndelay:       100 frames (declared)\n")) << plugin;
    }
}

TEST_F(RenderTool, AnswersHelpAndVersion)
{
    const ToolResult help = runTool({"--help"}, folder);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_THAT(help.out, StartsWith("Usage: quelbor-render [options] input.mid output.wav\n"));
    const ToolResult version = runTool({"--version"}, folder);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "quelbor-render " QUELBOR_VERSION "\n");
}

// Quelbor takes at most kMaxEventsPerCall events a call, and the tool sends no more by default:
// where more fall on one frame, the rest come with a call of 0 frames at that frame, before the
// frame is rendered.
TEST_F(RenderTool, SendsEventsBeyondTheLimitOfOneFrameWithACallOfZeroFrames)
{
    const std::string log = folder.path("calls.log");
    setenv("QUELBOR_FAKE_PLUGIN_LOG", log.c_str(), 1);
    TrackBytes track;
    constexpr int kEvents = 300;
    for (int i = 0; i < kEvents / 2; ++i)
        track.event(0, {kMidiNoteOn, 80, 100}).event(0, {kMidiNoteOff, 80, 0});
    render(midiFile(0, 480, {track.endOfTrack()}),
           {"--plugin", RECORDER_PLUGIN_PATH, "--block", "256", "--tail", "0"});
    unsetenv("QUELBOR_FAKE_PLUGIN_LOG");

    const std::vector<std::string> calls = linesOf(contentsOf(log));
    const auto started = std::find(calls.begin(), calls.end(), "start process");
    ASSERT_NE(started, calls.end());
    EXPECT_THAT(std::vector<std::string>(started + 1, calls.end()),
                ElementsAre("events " + std::to_string(Quelbor::kMaxEventsPerCall), "process 0",
                            "events " + std::to_string(kEvents - Quelbor::kMaxEventsPerCall),
                            "process 1", "stop process", "mains 0", "close"));
}

// The CLAP player sends notes in the dialect the plug-in's note port declares, and an event on
// the first frame of a block in that block: a note-on at tick 16, frame 735, the end of the first
// block of 735 frames, and its note-off at frame 1470, the end of the second. The fake takes one
// dialect (MIDI, or CLAP's note events), ignores the other and fails a block that holds an event
// past its end.
TEST_F(RenderTool, PlaysEachClapPluginInItsDialectAndEachEventInItsBlock)
{
    const Bytes midi = midiFile(0, 480,
                                {TrackBytes()
                                     .event(16, {kMidiNoteOn, 69, 100})
                                     .event(16, {kMidiNoteOff, 69, 0})
                                     .endOfTrack(16)});
    fake::Keys keys;
    std::vector<float> expected(2205, 0.0f);
    keys.press(69, true);
    for (std::size_t frame = 735; frame < 1470; ++frame)
        expected[frame] = static_cast<float>(keys.next());
    for (const char* plugin : {FAKE_STATE_CLAP_PATH, FAKE_CLAP_NOTES_PATH})
    {
        const WavContents wav = render(midi, {"--plugin", plugin, "--block", "735", "--tail", "0"});
        ASSERT_EQ(wav.channels, 2) << plugin;
        EXPECT_EQ(wav.samples[0], expected) << plugin;
        EXPECT_EQ(wav.samples[1], expected) << plugin;
    }
}

// A recording plug-in sees the calls of a real host, in a real host's order, and the host's
// answers to its own requests.
TEST_F(RenderTool, DrivesThePluginAsAHostDoes)
{
    const std::string log = folder.path("calls.log");
    setenv("QUELBOR_FAKE_PLUGIN_LOG", log.c_str(), 1);
    const Bytes midi = midiFile(0, 480,
                                {TrackBytes()
                                     .event(0, {kMidiNoteOn, 69, 100})
                                     .event(0, {0xF0, 3, 0x7E, 0x01, 0xF7})
                                     .event(16, {kMidiNoteOff, 69, 0}) // frame 735
                                     .endOfTrack()});
    render(midi, {"--plugin", RECORDER_PLUGIN_PATH, "--rate", "48000", "--block", "256", "--tail",
                  "0.01"});
    unsetenv("QUELBOR_FAKE_PLUGIN_LOG");

    // Tick 16 is frame 800 at 48 kHz; the render is 800 + 480 frames.
    EXPECT_THAT(linesOf(contentsOf(log)),
                ElementsAre("entry, host version 2400", "open", "host version 2400",
                            "host sample rate 48000", "host block size 256", "host current id 0",
                            "host time 0", "sample rate 48000", "block size 256", "mains 1",
                            "start process", "events 2", "process 256", "process 256",
                            "process 256", "events 1", "process 256", "process 256", "stop process",
                            "mains 0", "close"));
}
} // namespace
