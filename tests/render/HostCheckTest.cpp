// quelbor-render --check-host run as a program on fake recordings of the probe, each with one
// host fault: Quelbor's own render of the probe's events moved as the host would move them
// (written as a MIDI file whose tick is one frame at 44100 Hz, and rendered by the tool), or
// the render changed afterwards as an export would change it. Each report's lines are worked
// out from the fault, from the probe that --write-probe wrote, read back by the tool's reader.
#include "ToolRun.h"
#include "WavRead.h"

#include "midi/PackedMidiMsg.h"
#include "tools/render/midifile/MidiFileReader.h"
#include "tools/render/midifile/Timeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <regex>

namespace
{
using ::testing::Contains;
using ::testing::HasSubstr;

constexpr std::int64_t kRate = 44100;
// A tick of one frame at 44100 Hz: 22050 ticks a quarter note at 120 a minute.
constexpr int kTicksPerQuarter = 22050;
constexpr std::uint32_t kMicrosecondsPerQuarter = 500000;
constexpr unsigned char kFiller = 30; // the pile's unheard notes
const std::string kOnTime =
    "verdict: on time: every note starts and stops on its frame once the piece's start is found";
const std::string kNotOnTime = "verdict: not on time: see the lines above";

using Events = std::vector<TimedEvent>;

bool isNoteOn(const TimedEvent& event)
{
    return (event.bytes[0] & kMidiTypeMask) == kMidiNoteOn && event.bytes[2] != 0;
}

int keyOf(const TimedEvent& event)
{
    return event.bytes[1];
}

// How far the single notes' onsets are moved, in turn.
constexpr std::int64_t kJitter[] = {0, 2, -1, 0, 3, -2, 0, 1};

// A single note of the probe: its key, the frames of its note-on and of its note-off.
struct Single
{
    int key;
    std::int64_t on;
    std::int64_t off;
};

// Writes a WAV file of 32-bit floats, a vector a channel.
void writeWav(const std::string& path, const std::vector<std::vector<float>>& channels, int rate,
              int format = SF_FORMAT_FLOAT)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(channels.size());
    info.format = SF_FORMAT_WAV | format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> interleaved;
    for (std::size_t frame = 0; frame < channels.front().size(); ++frame)
        for (const std::vector<float>& channel : channels)
            interleaved.push_back(channel[frame]);
    sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(channels.front().size()));
    sf_close(file);
}

class HostCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        probePath = folder.path("probe.mid");
        const ToolResult written = runTool({"--write-probe", probePath}, folder);
        ASSERT_EQ(written.exitCode, kExitSuccess) << written.err;
        probe = buildTimeline(readMidiFile(namedInput(probePath)), kRate).events;
        // After the chord's eight note-ons and the long note's, the 64 single notes.
        std::vector<std::size_t> noteOns;
        for (std::size_t i = 0; i < probe.size(); ++i)
            if (isNoteOn(probe[i]))
                noteOns.push_back(i);
        // Each sound's first notes: all but the pile's fillers and the run's notes after its
        // first, the last 15 note-ons.
        for (std::size_t n = 0; n + 15 < noteOns.size(); ++n)
            if (keyOf(probe[noteOns[n]]) != kFiller)
                firstNotes.push_back(noteOns[n]);
        for (std::size_t n = 9; n < 9 + 64; ++n)
        {
            const TimedEvent& on = probe[noteOns[n]];
            const auto off =
                std::find_if(probe.begin() + static_cast<long>(noteOns[n]) + 1, probe.end(),
                             [&](const TimedEvent& event) { return keyOf(event) == keyOf(on); });
            singles.push_back({keyOf(on), on.frame, off->frame});
            singleEvents.push_back(noteOns[n]);
            singleEvents.push_back(static_cast<std::size_t>(off - probe.begin()));
        }
    }

    bool isSingle(std::size_t index) const
    {
        return std::find(singleEvents.begin(), singleEvents.end(), index) != singleEvents.end();
    }

    // Renders `events` through Quelbor into `name`.wav, in the format given.
    std::string render(const Events& events, const std::string& name,
                       const std::string& format = "float")
    {
        TrackBytes track;
        track.tempo(0, kMicrosecondsPerQuarter);
        std::int64_t previous = 0;
        Events sorted = events;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const TimedEvent& a, const TimedEvent& b)
                         { return a.frame < b.frame; });
        for (const TimedEvent& event : sorted)
        {
            track.raw(variableLength(static_cast<std::uint32_t>(event.frame - previous)));
            track.raw(event.bytes);
            previous = event.frame;
        }
        track.endOfTrack();
        const std::string midi =
            folder.write(name + ".mid", midiFile(0, kTicksPerQuarter, {track}));
        const std::string wav = folder.path(name + ".wav");
        const ToolResult rendered = runTool({"--format", format, "--quiet", midi, wav}, folder);
        EXPECT_EQ(rendered.exitCode, kExitSuccess) << rendered.err;
        return wav;
    }

    // Every event's frame changed by `move`.
    Events moved(const std::function<std::int64_t(const TimedEvent&)>& move) const
    {
        Events events = probe;
        for (TimedEvent& event : events)
            event.frame = move(event);
        return events;
    }

    // The single notes' events changed by `move`, given the single's number and the event.
    Events
    singlesMoved(const std::function<std::int64_t(std::size_t, const TimedEvent&)>& move) const
    {
        Events events = probe;
        for (std::size_t i = 0; i < singleEvents.size(); ++i)
        {
            TimedEvent& event = events[singleEvents[i]];
            event.frame = move(i / 2, event);
        }
        return events;
    }

    // The faults, each as a host would make it.
    Events atBlockStarts(std::int64_t block, std::int64_t phase) const
    {
        return moved([block, phase](const TimedEvent& event)
                     { return phase + (event.frame - phase) / block * block; });
    }

    Events late(std::int64_t frames) const
    {
        return moved([frames](const TimedEvent& event) { return event.frame + frames; });
    }

    Events jittered() const
    {
        return singlesMoved([](std::size_t single, const TimedEvent& event)
                            { return event.frame + (isNoteOn(event) ? kJitter[single % 8] : 0); });
    }

    // At most `events` a block, where all of the pile's would come in one.
    Events capped(int events) const
    {
        std::map<std::int64_t, int> sentAt;
        Events kept;
        for (const TimedEvent& event : probe)
            if (sentAt[event.frame]++ < events)
                kept.push_back(event);
        return kept;
    }

    Events onePercentSlower() const
    {
        return moved([](const TimedEvent& event) { return (event.frame * 101 + 50) / 100; });
    }

    Events noteOffsLate(std::int64_t frames) const
    {
        return singlesMoved([frames](std::size_t, const TimedEvent& event)
                            { return event.frame + (isNoteOn(event) ? 0 : frames); });
    }

    // Exports made from the exact render `exact`.
    std::string atHalfLevel(const std::string& exact)
    {
        std::vector<std::vector<float>> half = readWav(exact).samples;
        for (std::vector<float>& channel : half)
            for (float& sample : channel)
                sample *= 0.5f;
        writeWav(folder.path("half.wav"), half, kRate);
        return folder.path("half.wav");
    }

    // Resampled after the session, as an export at another rate than the session's is.
    std::string resampledTo48000(const std::string& exact)
    {
        const ToolResult sox =
            runProgram("sox", {exact, "-r", "48000", folder.path("resampled.wav")}, folder);
        EXPECT_EQ(sox.exitCode, 0) << sox.err;
        return folder.path("resampled.wav");
    }

    // A sine instrument of the same pitches, whose voices do not keep Quelbor's phases.
    std::string otherInstrument()
    {
        const std::string other = folder.path("other.wav");
        EXPECT_EQ(
            runTool({"--plugin", FAKE_EXACT_PATH, "--quiet", probePath, other}, folder).exitCode,
            kExitSuccess);
        return other;
    }

    // The recording's lines, after checking its exit status.
    std::vector<std::string> check(const std::string& wav, int exitCode,
                                   const std::vector<std::string>& more = {})
    {
        std::vector<std::string> arguments = {"--check-host", wav};
        arguments.insert(arguments.end(), more.begin(), more.end());
        const ToolResult result = runTool(arguments, folder);
        EXPECT_EQ(result.exitCode, exitCode) << result.out << result.err;
        EXPECT_EQ(result.err, "");
        return linesOf(result.out);
    }

    // How far `events` moved the onsets measured from the probe's, in frames; the first
    // `leaving` of them only.
    std::vector<std::int64_t> onsetErrors(const Events& events, std::size_t leaving = 0) const
    {
        std::vector<std::int64_t> errors;
        for (std::size_t n = 0; n + leaving < firstNotes.size(); ++n)
            errors.push_back(events[firstNotes[n]].frame - probe[firstNotes[n]].frame);
        return errors;
    }

    TempFolder folder;
    std::string probePath;
    Events probe;
    std::vector<Single> singles;
    std::vector<std::size_t> singleEvents; // the indexes of their note-ons and note-offs
    std::vector<std::size_t> firstNotes;   // the indexes of the note-ons whose onset is measured
};

int offCount(const std::vector<std::int64_t>& errors)
{
    return static_cast<int>(
        std::count_if(errors.begin(), errors.end(), [](std::int64_t error) { return error != 0; }));
}

TEST_F(HostCheckTest, ExactRenderIsOnTime)
{
    const std::vector<std::string> lines = check(render(probe, "exact"), kExitSuccess);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_THAT(lines[0], HasSubstr("recording: 2 channels, 44100 Hz, 32-bit float"));
    EXPECT_EQ(lines[1], "rate: the host ran at 44100 Hz");
    EXPECT_EQ(lines[2], "start: the piece starts at the recording's first frame");
    EXPECT_EQ(lines[3], "onsets: every note starts on its frame (97 notes)");
    EXPECT_EQ(lines[4], "note-offs: every note stops on its frame");
    EXPECT_EQ(lines[5], "notes: none missing, none extra");
    EXPECT_EQ(lines[6], "level: 0.00 dB on every channel against Quelbor's own; a gain (a fader, "
                        "a pan law) is no fault of timing");
    EXPECT_THAT(lines[7], HasSubstr("samples: the exact render's, within 1.0e-05, for 65 notes "
                                    "alone"));
    EXPECT_EQ(lines[8], kOnTime);
}

// Blocks whose grid does not start with the piece: every event is sent at the first frame of
// the block it falls in.
TEST_F(HostCheckTest, EventsAtBlockStartsNameTheBlockSize)
{
    for (const auto& [block, phase] : {std::pair<std::int64_t, std::int64_t>{256, 100},
                                       std::pair<std::int64_t, std::int64_t>{512, 300}})
    {
        const Events events = atBlockStarts(block, phase);
        // The run, whose notes come closer together than a block, is left out: its notes all
        // begin in two blocks or so, and it is a sound that is not there.
        const std::vector<std::int64_t> errors = onsetErrors(events, 1);
        const std::int64_t earliest = *std::min_element(errors.begin(), errors.end());
        const std::vector<std::string> lines =
            check(render(events, "blocks" + std::to_string(block)), kExitRendersDiffer);
        EXPECT_THAT(lines, Contains("start: the piece starts at the recording's first frame"));
        EXPECT_THAT(lines, Contains("onsets: notes start at the first frame of the host's blocks "
                                    "of " +
                                    std::to_string(block) + " frames, early by up to " +
                                    std::to_string(-earliest) + " frames (" +
                                    std::to_string(offCount(errors)) +
                                    " of 97 notes off their "
                                    "frame; a block starts at frame " +
                                    std::to_string(phase) + " of the piece)"));
        EXPECT_THAT(lines, Contains(HasSubstr("note-offs: notes stop at the first frame of the "
                                              "host's blocks of " +
                                              std::to_string(block) + " frames")));
        EXPECT_EQ(lines.back(), kNotOnTime);
    }
}

TEST_F(HostCheckTest, LatencyIsNamedNotAFault)
{
    const std::vector<std::string> lines = check(render(late(1024), "late"), kExitSuccess);
    EXPECT_THAT(lines, Contains("start: the piece starts at frame 1024 of the recording (23.22 ms "
                                "of latency or pre-roll), a whole number of 1024-frame blocks "
                                "(1)"));
    EXPECT_THAT(lines, Contains("onsets: every note starts on its frame (97 notes)"));
    EXPECT_EQ(lines.back(), kOnTime);
}

TEST_F(HostCheckTest, JitterGivesItsRange)
{
    const std::vector<std::string> lines = check(render(jittered(), "jitter"), kExitRendersDiffer);
    const auto moved = 64 / 8 *
                       std::count_if(std::begin(kJitter), std::end(kJitter),
                                     [](std::int64_t frames) { return frames != 0; });
    EXPECT_THAT(lines, Contains("onsets: jitter: " + std::to_string(moved) +
                                " of 97 notes off their frame, from 2 frames early to 3 frames "
                                "late"));
    EXPECT_THAT(lines, Contains("note-offs: every note stops on its frame"));
}

TEST_F(HostCheckTest, DroppedAndExtraNotesAreNamed)
{
    const std::size_t dropped[] = {4, 14, 24};
    Events events;
    for (std::size_t i = 0; i < probe.size(); ++i)
    {
        const auto single =
            std::find(singleEvents.begin(), singleEvents.end(), i) - singleEvents.begin();
        if (!isSingle(i) || std::find(std::begin(dropped), std::end(dropped),
                                      static_cast<std::size_t>(single / 2)) == std::end(dropped))
            events.push_back(probe[i]);
    }
    std::string expected = "missing: 3 notes";
    for (const std::size_t number : dropped)
        expected += std::string(number == dropped[0] ? ": " : ", ") + "note " +
                    std::to_string(singles[number].key) + " at frame " +
                    std::to_string(singles[number].on);
    std::vector<std::string> lines = check(render(events, "dropped"), kExitRendersDiffer);
    EXPECT_THAT(lines, Contains(expected));
    EXPECT_EQ(lines.back(), kNotOnTime);

    // Two notes in the silences after two single notes.
    events = probe;
    const std::int64_t first = singles[10].off + 3000;
    const std::int64_t second = singles[20].off + 3000;
    events.push_back({first, {kMidiNoteOn, 70, 100}});
    events.push_back({first + 500, {kMidiNoteOff, 70, 0}});
    events.push_back({second, {kMidiNoteOn, 90, 100}});
    events.push_back({second + 500, {kMidiNoteOff, 90, 0}});
    lines = check(render(events, "extra"), kExitRendersDiffer);
    EXPECT_THAT(lines, Contains("extra: 2 sounds that should not be there: at frame " +
                                std::to_string(first) + " of the piece (about note 70), at frame " +
                                std::to_string(second) + " of the piece (about note 90)"));
}

// A host that passes at most 300 events a block: the pile of 520 loses its last notes, one of
// which follows every 65 events.
TEST_F(HostCheckTest, CappedPileNamesItsMissingNotes)
{
    std::map<std::int64_t, int> perFrame;
    for (const TimedEvent& event : probe)
        ++perFrame[event.frame];
    const std::int64_t pile =
        std::max_element(perFrame.begin(), perFrame.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    const std::string at = " at frame " + std::to_string(pile);
    const std::vector<std::string> lines = check(render(capped(300), "capped"), kExitRendersDiffer);
    EXPECT_THAT(lines,
                Contains("missing: 4 notes: note 104" + at + ", note 105" + at + ", note 106" + at +
                         ", note 107" + at + " (of the pile of 520 events" + at +
                         ", between 260 and 324 were played: a cap on events a block; "
                         "Quelbor's VST 2.4 build itself takes 255 a block)"));
}

TEST_F(HostCheckTest, TempoOnePercentOffIsATimeScale)
{
    const Events events = onePercentSlower();
    const std::vector<std::string> lines = check(render(events, "tempo"), kExitRendersDiffer);
    EXPECT_THAT(lines, Contains("onsets: the host played the file at another tempo: every "
                                "position scaled by 1.01000, 118.81 quarter notes a minute where "
                                "the file says 120 (" +
                                std::to_string(offCount(onsetErrors(events))) +
                                " of 97 notes off their frame)"));
}

TEST_F(HostCheckTest, NoteOffsMovedAlone)
{
    const Events events = noteOffsLate(5);
    const std::vector<std::string> lines = check(render(events, "offs"), kExitRendersDiffer);
    EXPECT_THAT(lines, Contains("onsets: every note starts on its frame (97 notes)"));
    EXPECT_THAT(lines, Contains("note-offs: apart from the note-ons, 64 of 97 notes stop 5 "
                                "frames late"));
}

// Exports that change the samples but not the timing, and one that changes the rate.
TEST_F(HostCheckTest, ExportsOfOtherRatesLevelsDepthsAndChannels)
{
    const std::string exact = render(probe, "exact");
    const WavContents wav = readWav(exact);

    const std::string at48 = folder.path("at48.wav");
    ASSERT_EQ(runTool({"--rate", "48000", "--quiet", probePath, at48}, folder).exitCode,
              kExitSuccess);
    std::vector<std::string> lines = check(at48, kExitSuccess);
    EXPECT_THAT(lines, Contains("rate: the host ran at 48000 Hz"));
    EXPECT_EQ(lines.back(), kOnTime);

    lines = check(atHalfLevel(exact), kExitSuccess);
    EXPECT_THAT(lines, Contains(HasSubstr("level: -6.02 dB on every channel")));
    EXPECT_EQ(lines.back(), kOnTime);

    for (const std::string bits : {"16", "24"})
    {
        lines = check(render(probe, "integer" + bits, bits), kExitSuccess);
        EXPECT_THAT(lines, Contains(HasSubstr("quantisation: " + bits + "-bit samples")));
        EXPECT_EQ(lines.back(), kOnTime);
    }

    writeWav(folder.path("mono.wav"), {wav.samples[0]}, kRate);
    lines = check(folder.path("mono.wav"), kExitSuccess);
    EXPECT_THAT(lines, Contains(HasSubstr("level: 0.00 dB (mono)")));
    EXPECT_EQ(lines.back(), kOnTime);

    lines = check(resampledTo48000(exact), kExitFailure);
    EXPECT_THAT(lines, Contains("rate: the host ran at 44100 Hz: the recording was resampled to "
                                "48000 Hz after the session (every pitch is 0.91875 times "
                                "Quelbor's)"));
}

TEST_F(HostCheckTest, RecordingsThatCannotBeChecked)
{
    const WavContents wav = readWav(render(probe, "exact"));
    const std::int64_t lastOff =
        std::max_element(probe.begin(), probe.end(),
                         [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; })
            ->frame;
    const std::int64_t kept = 20 * kRate;
    std::vector<std::vector<float>> cut = wav.samples;
    for (std::vector<float>& channel : cut)
        channel.resize(static_cast<std::size_t>(kept));
    writeWav(folder.path("cut.wav"), cut, kRate);
    std::vector<std::string> lines = check(folder.path("cut.wav"), kExitFailure);
    EXPECT_EQ(
        lines.back(), "verdict: cannot be checked: the recording ends " +
                          std::to_string(lastOff - kept) + " frames (" +
                          [&]
                          {
                              char text[32];
                              std::snprintf(text, sizeof text, "%.2f ms",
                                            1000.0 * static_cast<double>(lastOff - kept) / kRate);
                              return std::string(text);
                          }() +
                          ") before the piece's last sound: export to the end");

    lines = check(otherInstrument(), kExitFailure);
    EXPECT_EQ(lines.back(), "verdict: cannot be checked: not a recording of Quelbor playing the "
                            "MIDI file: its notes start and stop where they should, but their "
                            "samples are another instrument's");

    // Dither of one step of 16 bits, in the silences too.
    std::vector<std::vector<float>> dithered = wav.samples;
    for (std::vector<float>& channel : dithered)
        for (std::size_t frame = 0; frame < channel.size(); ++frame)
            channel[frame] += (frame % 3 == 0 ? 1.0f : frame % 3 == 1 ? -1.0f : 0.0f) / 32768.0f;
    writeWav(folder.path("dithered.wav"), dithered, kRate, SF_FORMAT_PCM_16);
    lines = check(folder.path("dithered.wav"), kExitFailure);
    EXPECT_EQ(lines.back(),
              "verdict: cannot be checked: the silence before the piece is not silent "
              "(noise or dither up to -90.3 dBFS): export without dither, with "
              "nothing else playing");

    writeWav(folder.path("silence.wav"), {std::vector<float>(kRate, 0.0f)}, kRate);
    lines = check(folder.path("silence.wav"), kExitFailure);
    EXPECT_EQ(lines.back(), "verdict: cannot be checked: the recording is silent");

    // Another piece: the probe's recording against the demo.
    lines = check(render(probe, "exact"), kExitFailure, {DEMO_MIDI_PATH});
    EXPECT_THAT(lines.back(), HasSubstr("verdict: cannot be checked: not a recording of Quelbor "
                                        "playing the MIDI file"));

    const std::string text = folder.write("text.wav", Bytes{'n', 'o', 't', '\n'});
    lines = check(text, kExitFailure);
    EXPECT_THAT(lines.back(), HasSubstr("verdict: cannot be checked: " + text +
                                        ": cannot be read as a recording"));
}

// The report lines the page "Checking a host" prints as examples are lines these fake
// recordings give.
TEST_F(HostCheckTest, PageShowsTheChecksOwnLines)
{
    const std::string exact = render(probe, "exact");
    std::vector<std::string> printed;
    for (const std::string& recording :
         {exact, render(late(1024), "late"), render(atBlockStarts(256, 100), "blocks"),
          render(jittered(), "jitter"), render(onePercentSlower(), "tempo"),
          render(noteOffsLate(5), "offs"), render(capped(300), "capped"), resampledTo48000(exact),
          atHalfLevel(exact), otherInstrument()})
    {
        const ToolResult result = runTool({"--check-host", recording}, folder);
        for (const std::string& line : linesOf(result.out))
            printed.push_back(line);
    }
    const std::regex reportLine("^(recording|rate|start|onsets|note-offs|chords|notes|missing|"
                                "extra|level|quantisation|samples|verdict): .*");
    int shown = 0;
    bool inFence = false;
    for (const std::string& line : linesOf(contentsOf(HOSTS_PAGE_PATH)))
    {
        inFence = line.rfind("```", 0) == 0 ? !inFence : inFence;
        if (!inFence || !std::regex_match(line, reportLine))
            continue;
        ++shown;
        EXPECT_THAT(printed, Contains(line));
    }
    EXPECT_GE(shown, 15);
}

TEST_F(HostCheckTest, ProbeIsAStandardMidiFileOfOneTempo)
{
    const MidiFile file = readMidiFile(namedInput(probePath), DamagePolicy::Refuse);
    EXPECT_EQ(file.format, 0);
    EXPECT_EQ(file.ticksPerQuarter, 960);
    int tempos = 0;
    bool comment = false;
    for (const MidiFileEvent& event : file.tracks.front().events)
    {
        tempos += event.isMeta(kMetaSetTempo) ? 1 : 0;
        comment =
            comment || (event.isMeta(0x01) &&
                        std::string(event.bytes.begin(), event.bytes.end()).find("--check-host") !=
                            std::string::npos);
    }
    EXPECT_EQ(tempos, 1);
    EXPECT_TRUE(comment);
    // Single notes at every offset of a 64-frame grid, and a pile of more than 512 events.
    std::vector<bool> offsets(64, false);
    for (const Single& single : singles)
        offsets[static_cast<std::size_t>(single.on % 64)] = true;
    EXPECT_EQ(std::count(offsets.begin(), offsets.end(), true), 64);
    std::map<std::int64_t, int> perFrame;
    for (const TimedEvent& event : probe)
        ++perFrame[event.frame];
    int largest = 0;
    for (const auto& [frame, count] : perFrame)
        largest = std::max(largest, count);
    EXPECT_GT(largest, 512);
    const double seconds = static_cast<double>(probe.back().frame) / kRate;
    EXPECT_GT(seconds, 25.0);
    EXPECT_LT(seconds, 35.0);
}
} // namespace
