#include "tools/render/hostcheck/HostAnalysis.h"

#include "synth/Quelbor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numeric>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kVoiceAmplitude = 0.125; // one voice at Quelbor's gain of 1/8
// The farthest a host moves a note: a note-on at a block's last frame played at its first, in
// the largest block looked for, and a little more.
constexpr std::int64_t kSearchFrames = 4096 + 64;
// Frames before the first loud one that may hold the quiet start of the first note.
constexpr std::int64_t kNoiseGuard = 64;
// Zero frames inside a run that do not end it: a sine's sample rounded to 0 at a crossing.
constexpr std::int64_t kGapInsideRun = 2;
// A run whose notes' sines, fitted, explain less of its energy than this is another sound.
constexpr double kSingleFit = 0.99;
constexpr double kChordFit = 0.9;
// A pitch that many times Quelbor's, or more, off: the recording was resampled.
constexpr double kResampledRatio = 2e-4;
// Of a note's amplitude, less than this is a note that is not there.
constexpr double kMissingAmplitude = 0.25;
// Block sizes looked for, in frames.
constexpr std::int64_t kSmallestBlock = 16;
constexpr std::int64_t kLargestBlock = 16384;
// Notes named in a line at most.
constexpr std::size_t kNamed = 5;
// Common rates, to which a measured session rate within 0.1 % is rounded.
constexpr std::int64_t kCommonRates[] = {8000,  11025, 16000,  22050,  32000,  44100, 48000,
                                         88200, 96000, 176400, 192000, 352800, 384000};

struct Run
{
    std::int64_t first;
    std::int64_t end; // the first silent frame after it
};

std::string plural(std::int64_t count, const std::string& thing)
{
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string milliseconds(std::int64_t frames, std::int64_t rate)
{
    return format("%.2f ms", 1000.0 * static_cast<double>(frames) / static_cast<double>(rate));
}

// Radians a frame of a voice sounding `key`, as the instrument computes its pitch: in single
// precision, for 44100 frames a second whatever the rate.
double stepOf(int key)
{
    const auto frequency = static_cast<float>(440.0 * std::pow(2.0, (key - 69.0) / 12.0));
    return static_cast<double>(frequency) * static_cast<double>(6.2831855f) / 44100.0;
}

// The nearest key to a step in radians a frame.
int keyOf(double step)
{
    const double hertz = step * 44100.0 / (2.0 * kPi);
    return static_cast<int>(std::lround(69.0 + 12.0 * std::log2(hertz / 440.0)));
}

// Runs of frames louder than `floor`, joined across gaps of kGapInsideRun frames or fewer.
std::vector<Run> runsOf(const std::vector<float>& samples, double gain, double floor)
{
    std::vector<Run> runs;
    const auto frames = static_cast<std::int64_t>(samples.size());
    for (std::int64_t frame = 0; frame < frames; ++frame)
    {
        if (std::fabs(gain * samples[static_cast<std::size_t>(frame)]) <= floor)
            continue;
        if (!runs.empty() && frame - runs.back().end <= kGapInsideRun)
            runs.back().end = frame + 1;
        else
            runs.push_back({frame, frame + 1});
    }
    return runs;
}

// The first frame louder than a thousandth of the peak, above any noise of a resampling.
std::int64_t firstLoudFrame(const std::vector<float>& samples)
{
    float peak = 0.0f;
    for (const float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    for (std::size_t frame = 0; frame < samples.size(); ++frame)
        if (std::fabs(samples[frame]) > 1e-3f * peak)
            return static_cast<std::int64_t>(frame);
    return 0;
}

// The step in radians a frame of the one sine in frames [first, end), from its zero crossings;
// 0 when it crosses fewer than twice.
double measuredStep(const std::vector<float>& x, std::int64_t first, std::int64_t end)
{
    double firstCrossing = -1.0;
    double lastCrossing = -1.0;
    int crossings = 0;
    for (std::int64_t t = first + 2; t + 3 < end; ++t)
    {
        const double a = x[static_cast<std::size_t>(t)];
        const double b = x[static_cast<std::size_t>(t + 1)];
        if ((a < 0.0) == (b < 0.0) || a == b)
            continue;
        const double at = static_cast<double>(t) + a / (a - b);
        if (crossings++ == 0)
            firstCrossing = at;
        lastCrossing = at;
    }
    return crossings < 2 ? 0.0 : kPi * (crossings - 1) / (lastCrossing - firstCrossing);
}

// A note of a fit: its pitch and the frames it sounds in.
struct FitNote
{
    double step;
    std::int64_t first;
    std::int64_t end;
};

struct Fit
{
    std::vector<double> amplitudes; // a note each
    double explained = 0.0;         // of the frames' energy, 0 ... 1
    double largestResidual = 0.0;
};

// Least squares of frames [first, end) of `x` by a sine and a cosine of each note over its own
// frames: the normal equations, solved by elimination with partial pivoting.
Fit fitSines(const std::vector<float>& x, std::int64_t first, std::int64_t end,
             const std::vector<FitNote>& notes)
{
    const std::size_t n = 2 * notes.size();
    std::vector<std::vector<double>> system(n, std::vector<double>(n + 1, 0.0));
    std::vector<double> column(n);
    double energy = 0.0;
    for (std::int64_t t = first; t < end; ++t)
    {
        const double sample = x[static_cast<std::size_t>(t)];
        energy += sample * sample;
        for (std::size_t k = 0; k < notes.size(); ++k)
        {
            const bool sounds = notes[k].first <= t && t < notes[k].end;
            const double phase = notes[k].step * static_cast<double>(t - first);
            column[2 * k] = sounds ? std::sin(phase) : 0.0;
            column[2 * k + 1] = sounds ? std::cos(phase) : 0.0;
        }
        for (std::size_t row = 0; row < n; ++row)
        {
            if (column[row] == 0.0)
                continue;
            for (std::size_t c = 0; c < n; ++c)
                system[row][c] += column[row] * column[c];
            system[row][n] += column[row] * sample;
        }
    }
    for (std::size_t pivot = 0; pivot < n; ++pivot)
    {
        std::size_t best = pivot;
        for (std::size_t row = pivot + 1; row < n; ++row)
            if (std::fabs(system[row][pivot]) > std::fabs(system[best][pivot]))
                best = row;
        std::swap(system[pivot], system[best]);
        if (std::fabs(system[pivot][pivot]) < 1e-9)
            continue;
        for (std::size_t row = pivot + 1; row < n; ++row)
        {
            const double factor = system[row][pivot] / system[pivot][pivot];
            for (std::size_t c = pivot; c <= n; ++c)
                system[row][c] -= factor * system[pivot][c];
        }
    }
    std::vector<double> solution(n, 0.0);
    for (std::size_t row = n; row-- > 0;)
    {
        if (std::fabs(system[row][row]) < 1e-9)
            continue;
        double sum = system[row][n];
        for (std::size_t c = row + 1; c < n; ++c)
            sum -= system[row][c] * solution[c];
        solution[row] = sum / system[row][row];
    }
    Fit fit;
    double residualEnergy = 0.0;
    for (std::int64_t t = first; t < end; ++t)
    {
        double model = 0.0;
        for (std::size_t k = 0; k < notes.size(); ++k)
        {
            if (notes[k].first > t || t >= notes[k].end)
                continue;
            const double phase = notes[k].step * static_cast<double>(t - first);
            model += solution[2 * k] * std::sin(phase) + solution[2 * k + 1] * std::cos(phase);
        }
        const double residual = x[static_cast<std::size_t>(t)] - model;
        residualEnergy += residual * residual;
        fit.largestResidual = std::max(fit.largestResidual, std::fabs(residual));
    }
    for (std::size_t k = 0; k < notes.size(); ++k)
        fit.amplitudes.push_back(std::hypot(solution[2 * k], solution[2 * k + 1]));
    fit.explained = energy > 0.0 ? 1.0 - residualEnergy / energy : 0.0;
    return fit;
}

// A run of the exact render and the notes heard in it.
struct ExpectedRun
{
    Run run;
    std::vector<const ExpectedNote*> notes;
};

std::vector<ExpectedRun> expectedRuns(const std::vector<Run>& runs,
                                      const std::vector<ExpectedNote>& notes)
{
    std::vector<ExpectedRun> expected;
    for (const Run& run : runs)
    {
        ExpectedRun with{run, {}};
        for (const ExpectedNote& note : notes)
            if (note.on < run.end && note.off > run.first)
                with.notes.push_back(&note);
        if (!with.notes.empty())
            expected.push_back(with);
    }
    return expected;
}

// The run's notes moved by `shift` frames, within [first, end).
std::vector<FitNote> fitNotesOf(const ExpectedRun& run, std::int64_t shift)
{
    std::vector<FitNote> notes;
    for (const ExpectedNote* note : run.notes)
        notes.push_back({stepOf(note->key), note->on + shift, note->off + shift});
    return notes;
}

// Whether recorded run `heard` sounds like expected run `run`: its notes' pitches, at free
// phases and amplitudes, explain its energy. A single note is fitted over the whole run heard;
// the notes of a run of several keep their places in it, moved with its start.
bool soundsLike(const std::vector<float>& x, const Run& heard, const ExpectedRun& run)
{
    if (run.notes.size() == 1)
    {
        const Fit fit = fitSines(x, heard.first, heard.end,
                                 {{stepOf(run.notes.front()->key), heard.first, heard.end}});
        return fit.explained >= kSingleFit;
    }
    const Fit fit =
        fitSines(x, heard.first, heard.end, fitNotesOf(run, heard.first - run.run.first));
    return fit.explained >= kChordFit;
}

struct Match
{
    const ExpectedRun* expected;
    Run heard;
};

struct Matching
{
    std::int64_t shift = 0; // the one the matching started from
    std::vector<Match> matches;
    std::vector<const ExpectedRun*> unmatched;
    std::vector<Run> extra;
};

// Each expected run in order is given the nearest recorded run, not yet given, that starts
// within kSearchFrames of where the last match puts it and sounds like it.
Matching matchRuns(const std::vector<float>& x, const std::vector<ExpectedRun>& expected,
                   const std::vector<Run>& heard, std::int64_t shift)
{
    Matching matching;
    matching.shift = shift;
    std::vector<bool> taken(heard.size(), false);
    for (const ExpectedRun& run : expected)
    {
        const std::int64_t at = run.run.first + shift;
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < heard.size(); ++i)
            if (!taken[i] && std::llabs(heard[i].first - at) <= kSearchFrames)
                candidates.push_back(i);
        std::sort(candidates.begin(), candidates.end(),
                  [&](std::size_t a, std::size_t b)
                  { return std::llabs(heard[a].first - at) < std::llabs(heard[b].first - at); });
        bool found = false;
        for (const std::size_t i : candidates)
        {
            if (!soundsLike(x, heard[i], run))
                continue;
            taken[i] = true;
            matching.matches.push_back({&run, heard[i]});
            shift = heard[i].first - run.run.first;
            found = true;
            break;
        }
        if (!found)
            matching.unmatched.push_back(&run);
    }
    for (std::size_t i = 0; i < heard.size(); ++i)
        if (!taken[i])
            matching.extra.push_back(heard[i]);
    return matching;
}

// Where notes start or stop against where they should, after the piece's start.
enum class Placement
{
    OnFrames,
    BlockStarts, // at the first frame of the host's blocks
    TimeScale,   // every position scaled: another tempo
    Moved,       // the notes off their frame all by the same frames
    Jitter,      // a few frames off, here and there
    Scattered,
};

struct PlacementFindings
{
    Placement placement = Placement::OnFrames;
    std::int64_t block = 0; // BlockStarts
    std::int64_t phase = 0; // BlockStarts: the frame of the piece where a block starts
    double scale = 1.0;     // TimeScale: recorded frames a frame of the piece
    int off = 0;            // notes off their frame
    std::int64_t earliest = 0;
    std::int64_t latest = 0;
    std::int64_t worstAt = 0; // the frame of the piece of the note furthest off
};

std::int64_t gcdOfDifferences(const std::vector<std::int64_t>& heard)
{
    std::int64_t divisor = 0;
    for (const std::int64_t frame : heard)
        divisor = std::gcd(divisor, std::llabs(frame - heard.front()));
    return divisor;
}

// The notes off their frame once the piece starts at `start`, their range and the worst.
void countOff(PlacementFindings& findings, const std::vector<std::int64_t>& at,
              const std::vector<std::int64_t>& lateness, const std::vector<int>& notes,
              std::int64_t start)
{
    findings.off = 0;
    std::int64_t worst = 0;
    for (std::size_t i = 0; i < at.size(); ++i)
    {
        const std::int64_t error = lateness[i] - start;
        if (error == 0)
            continue;
        findings.earliest = findings.off == 0 ? error : std::min(findings.earliest, error);
        findings.latest = findings.off == 0 ? error : std::max(findings.latest, error);
        findings.off += notes[i];
        if (std::llabs(error) > worst)
        {
            worst = std::llabs(error);
            findings.worstAt = at[i];
        }
    }
}

// `at[i]`: where a run of sound starts (or ends) in the piece, `heard[i]` where in the
// recording, `notes[i]` how many notes start (or end) there. Sets `start` unless it is given
// (`startKnown`).
PlacementFindings placementOf(const std::vector<std::int64_t>& at,
                              const std::vector<std::int64_t>& heard, const std::vector<int>& notes,
                              std::int64_t& start, bool startKnown)
{
    PlacementFindings findings;
    std::vector<std::int64_t> lateness(at.size());
    for (std::size_t i = 0; i < at.size(); ++i)
        lateness[i] = heard[i] - at[i];
    const auto [lowest, highest] = std::minmax_element(lateness.begin(), lateness.end());
    std::map<std::int64_t, int> counts;
    for (const std::int64_t late : lateness)
        ++counts[late];
    const auto mode =
        std::max_element(counts.begin(), counts.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    const std::int64_t block = gcdOfDifferences(heard);
    if (!startKnown)
    {
        start = mode->first;
        if (*lowest != *highest && block >= kSmallestBlock && block <= kLargestBlock &&
            *highest - *lowest < block)
        {
            // Any start in [highest, lowest + block) puts every note at or after the start of
            // its block; the recording's first frame, or a block's start, is the likely one.
            const std::int64_t phase = ((heard.front() % block) + block) % block;
            start = *highest;
            if (*highest <= 0 && 0 < *lowest + block)
                start = 0;
            else
                for (std::int64_t s = *highest; s < *lowest + block; ++s)
                    if (((s % block) + block) % block == phase)
                        start = s;
        }
    }
    countOff(findings, at, lateness, notes, start);
    if (findings.off == 0)
        return findings;
    if (findings.earliest == findings.latest)
    {
        findings.placement = Placement::Moved;
        return findings;
    }
    findings.earliest = std::min<std::int64_t>(findings.earliest, 0);
    findings.latest = std::max<std::int64_t>(findings.latest, 0);
    const bool early = findings.latest <= 0;
    if (early && block >= kSmallestBlock && block <= kLargestBlock && -findings.earliest < block)
    {
        findings.placement = Placement::BlockStarts;
        findings.block = block;
        findings.phase = (((heard.front() - start) % block) + block) % block;
        return findings;
    }
    // A straight line through the lateness: a time scale when every note lies on it.
    const double n = static_cast<double>(at.size());
    const double meanAt = std::accumulate(at.begin(), at.end(), 0.0) / n;
    const double meanLate = std::accumulate(lateness.begin(), lateness.end(), 0.0) / n;
    double covariance = 0.0;
    double variance = 0.0;
    for (std::size_t i = 0; i < at.size(); ++i)
    {
        covariance +=
            (static_cast<double>(at[i]) - meanAt) * (static_cast<double>(lateness[i]) - meanLate);
        variance += (static_cast<double>(at[i]) - meanAt) * (static_cast<double>(at[i]) - meanAt);
    }
    const double slope = variance > 0.0 ? covariance / variance : 0.0;
    double largest = 0.0;
    for (std::size_t i = 0; i < at.size(); ++i)
        largest = std::max(largest, std::fabs(static_cast<double>(lateness[i]) - meanLate -
                                              slope * (static_cast<double>(at[i]) - meanAt)));
    const double spread = std::fabs(slope) * static_cast<double>(at.back() - at.front());
    if (at.size() >= 3 && largest <= 1.0 && spread >= 4.0)
    {
        findings.placement = Placement::TimeScale;
        findings.scale = 1.0 + slope;
        if (!startKnown)
            start = std::llround(meanLate - slope * meanAt);
        countOff(findings, at, lateness, notes, start);
        return findings;
    }
    findings.placement = std::max(-findings.earliest, findings.latest) <= 16 ? Placement::Jitter
                                                                             : Placement::Scattered;
    return findings;
}

std::string framesOff(std::int64_t frames)
{
    if (frames == 0)
        return "0 frames";
    return plural(std::llabs(frames), "frame") + (frames < 0 ? " early" : " late");
}

// `verb`: "start" or "stop".
std::string describePlacement(const PlacementFindings& findings, int notes, const std::string& verb,
                              double fileTempo)
{
    const std::string all = plural(notes, "note");
    const std::string off = std::to_string(findings.off) + " of " + all + " off their frame";
    switch (findings.placement)
    {
    case Placement::OnFrames:
        return "every note " + verb + "s on its frame (" + all + ")";
    case Placement::BlockStarts:
        return "notes " + verb + " at the first frame of the host's blocks of " +
               std::to_string(findings.block) + " frames, early by up to " +
               plural(-findings.earliest, "frame") + " (" + off + "; a block starts at frame " +
               std::to_string(findings.phase) + " of the piece)";
    case Placement::TimeScale:
    {
        std::string text = "the host played the file at another tempo: every position scaled by " +
                           format("%.5f", findings.scale);
        if (fileTempo > 0.0)
            text += ", " + format("%.2f", fileTempo / findings.scale) +
                    " quarter notes a minute where the file says " + format("%g", fileTempo);
        return text + " (" + off + ")";
    }
    case Placement::Moved:
        return std::to_string(findings.off) + " of " + all + " " + verb + " " +
               framesOff(findings.latest);
    case Placement::Jitter:
        return "jitter: " + off + ", from " + framesOff(findings.earliest) + " to " +
               framesOff(findings.latest);
    case Placement::Scattered:
        break;
    }
    return off + ", from " + framesOff(findings.earliest) + " to " + framesOff(findings.latest) +
           "; the worst at frame " + std::to_string(findings.worstAt) + " of the piece";
}

std::string noteAt(int key, std::int64_t frame)
{
    return "note " + std::to_string(key) + " at frame " + std::to_string(frame);
}

// The common rate within 0.1 % of `rate`; 0 when there is none.
std::int64_t commonRateNear(double rate)
{
    for (const std::int64_t common : kCommonRates)
        if (std::fabs(rate / static_cast<double>(common) - 1.0) < 1e-3)
            return common;
    return 0;
}

// The samples of notes alone against the exact render's.
struct SampleFindings
{
    std::int64_t known = 0; // the first frame of the piece where every voice's phase is known
    int compared = 0;
    int differing = 0;
    std::int64_t first = 0; // the frame of the piece where the first differing note starts
    double largest = 0.0;
};

class Analysis
{
public:
    explicit Analysis(const HostCheckInput& input)
        : recording(*input.recording), exact(*input.exact), notes(*input.notes),
          fileTempo(input.fileTempo)
    {
    }

    HostFindings run();

private:
    void say(const std::string& line) { findings.lines.push_back(line); }
    HostFindings cannotCheck(const std::string& why);
    std::size_t loudestChannel() const;
    bool checkRate(const std::vector<ExpectedRun>& expected, std::int64_t shift);
    std::vector<double> reportLevel(const std::vector<Match>& matches);
    SampleFindings compareSamples(const std::vector<Match>& matches,
                                  const std::vector<bool>& releasedOnFrame,
                                  const std::vector<double>& gains, double tolerance);
    void reportMissing(std::vector<const ExpectedNote*> missing);
    void reportExtra(const std::vector<Run>& extra);

    const Recording& recording;
    const std::vector<float>& exact;
    const std::vector<ExpectedNote>& notes;
    double fileTempo;
    const std::vector<float>* x = nullptr; // the channel the timing is read from
    double levelFound = 1.0;               // the gain of the long note checkRate reads
    HostFindings findings;
};

HostFindings Analysis::cannotCheck(const std::string& why)
{
    say("verdict: cannot be checked: " + why);
    findings.verdict = HostVerdict::CannotCheck;
    return findings;
}

std::size_t Analysis::loudestChannel() const
{
    std::size_t loudest = 0;
    double peak = -1.0;
    for (std::size_t c = 0; c < recording.channels.size(); ++c)
    {
        double channelPeak = 0.0;
        for (const float sample : recording.channels[c])
            channelPeak = std::max(channelPeak, static_cast<double>(std::fabs(sample)));
        if (channelPeak > peak)
        {
            peak = channelPeak;
            loudest = c;
        }
    }
    return loudest;
}

// The rate the host ran at, from the pitch of the longest run of one note: a recording
// resampled after the session has every pitch off by one ratio. False when it was.
bool Analysis::checkRate(const std::vector<ExpectedRun>& expected, std::int64_t shift)
{
    const ExpectedRun* longest = nullptr;
    for (const ExpectedRun& run : expected)
        if (run.notes.size() == 1 &&
            (longest == nullptr ||
             run.run.end - run.run.first > longest->run.end - longest->run.first))
            longest = &run;
    const std::string rate = std::to_string(recording.sampleRate) + " Hz";
    if (longest == nullptr)
    {
        say("rate: " + rate + ", the recording's (no note of the file sounds alone to read it)");
        return true;
    }
    // Its middle, which a note moved by a block, or resampled, still covers.
    const std::int64_t length = longest->run.end - longest->run.first;
    const std::int64_t first = std::max<std::int64_t>(longest->run.first + shift + length / 10, 0);
    const std::int64_t end = std::min(longest->run.end + shift - length / 10, recording.frames);
    const double step = first < end ? measuredStep(*x, first, end) : 0.0;
    const double ratio = step / stepOf(longest->notes.front()->key);
    if (step > 0.0)
        levelFound =
            fitSines(*x, first, end, {{step, first, end}}).amplitudes.front() / kVoiceAmplitude;
    // A pitch off by a ratio of no two common rates is no resampling: another sound.
    const std::int64_t session = commonRateNear(ratio * static_cast<double>(recording.sampleRate));
    if (step == 0.0 || std::fabs(ratio - 1.0) <= kResampledRatio || session == 0)
    {
        say("rate: the host ran at " + rate);
        return true;
    }
    say("rate: the host ran at " + std::to_string(session) +
        " Hz: the recording was resampled to " + rate + " after the session (every pitch is " +
        format("%.5f", ratio) + " times Quelbor's)");
    return false;
}

std::vector<double> Analysis::reportLevel(const std::vector<Match>& matches)
{
    std::vector<std::string> levels;
    std::vector<double> channelGains;
    for (const std::vector<float>& channel : recording.channels)
    {
        std::vector<double> gains;
        for (const Match& match : matches)
        {
            if (match.expected->notes.size() != 1)
                continue;
            const Fit fit = fitSines(
                channel, match.heard.first, match.heard.end,
                {{stepOf(match.expected->notes.front()->key), match.heard.first, match.heard.end}});
            gains.push_back(fit.amplitudes.front() / kVoiceAmplitude);
        }
        if (gains.empty())
            return channelGains;
        std::nth_element(gains.begin(), gains.begin() + static_cast<long>(gains.size() / 2),
                         gains.end());
        const double gain = gains[gains.size() / 2];
        channelGains.push_back(gain);
        const double decibels = 20.0 * std::log10(gain);
        levels.push_back(gain <= 0.0                   ? std::string("silent")
                         : std::fabs(decibels) < 0.005 ? std::string("0.00 dB")
                                                       : format("%+.2f dB", decibels));
    }
    std::string text = levels.front();
    bool same = std::all_of(levels.begin(), levels.end(),
                            [&](const std::string& level) { return level == levels.front(); });
    if (levels.size() == 1)
        text += " (mono)";
    else if (same)
        text += " on every channel";
    else
    {
        text.clear();
        for (std::size_t c = 0; c < levels.size(); ++c)
            text += (c == 0 ? "" : ", ") + levels[c] + " on channel " + std::to_string(c + 1);
    }
    say("level: " + text +
        " against Quelbor's own; a gain (a fader, a pan law) is no fault of "
        "timing");
    return channelGains;
}

// Once every voice the file uses has been released, its phase is known, and a note alone is
// the exact render's at the level found, where it starts and stops on its frames and its
// voice was last released on its frame.
SampleFindings Analysis::compareSamples(const std::vector<Match>& matches,
                                        const std::vector<bool>& releasedOnFrame,
                                        const std::vector<double>& gains, double tolerance)
{
    std::map<int, std::int64_t> firstRelease;
    for (const ExpectedNote& note : notes)
        if (firstRelease.count(note.voice) == 0 || note.off < firstRelease[note.voice])
            firstRelease[note.voice] = note.off;
    SampleFindings samples;
    for (const auto& [voice, frame] : firstRelease)
        samples.known = std::max(samples.known, frame);
    if (gains.size() != recording.channels.size())
        return samples;
    std::map<int, bool> voiceKept;
    for (std::size_t i = 0; i < matches.size(); ++i)
    {
        const Match& match = matches[i];
        const Run& run = match.expected->run;
        bool kept = releasedOnFrame[i];
        for (const ExpectedNote* note : match.expected->notes)
        {
            const auto voice = voiceKept.find(note->voice);
            kept = kept && (voice == voiceKept.end() || voice->second);
            voiceKept[note->voice] = releasedOnFrame[i];
        }
        if (match.expected->notes.size() != 1 || run.first < samples.known || !kept)
            continue;
        double largest = 0.0;
        for (std::size_t c = 0; c < gains.size(); ++c)
            for (std::int64_t frame = run.first; frame < run.end; ++frame)
                largest = std::max(
                    largest,
                    std::fabs(
                        recording.channels[c][static_cast<std::size_t>(frame + findings.start)] -
                        gains[c] * exact[static_cast<std::size_t>(frame)]));
        ++samples.compared;
        if (largest <= tolerance)
            continue;
        if (samples.differing++ == 0)
            samples.first = run.first;
        samples.largest = std::max(samples.largest, largest);
    }
    if (samples.compared == 0)
        return samples;
    if (samples.differing == 0)
        say("samples: the exact render's, within " + format("%.1e", tolerance) + ", for " +
            plural(samples.compared, "note") + " alone from frame " +
            std::to_string(samples.known) + " of the piece, where every voice's phase is known");
    else
        say("samples: " + std::to_string(samples.differing) + " of " +
            plural(samples.compared, "note") +
            " alone differ from the exact render's, the first "
            "at frame " +
            std::to_string(samples.first) + " of the piece, by up to " +
            format("%.2e", samples.largest));
    return samples;
}

void Analysis::reportMissing(std::vector<const ExpectedNote*> missing)
{
    if (missing.empty())
        return;
    std::sort(missing.begin(), missing.end(),
              [](const ExpectedNote* a, const ExpectedNote* b)
              { return a->on != b->on ? a->on < b->on : a->indexOnItsFrame < b->indexOnItsFrame; });
    std::string text = "missing: " + plural(static_cast<std::int64_t>(missing.size()), "note");
    for (std::size_t i = 0; i < missing.size() && i < kNamed; ++i)
        text += (i == 0 ? ": " : ", ") + noteAt(missing[i]->key, missing[i]->on);
    if (missing.size() > kNamed)
        text += ", ...";
    // Notes of a pile that are there and notes that are not tell how many of its events came.
    const ExpectedNote& firstMissing = *missing.front();
    if (firstMissing.eventsOnItsFrame > Quelbor::kMaxEventsPerCall)
    {
        int lastHeard = -1;
        for (const ExpectedNote& note : notes)
            if (note.on == firstMissing.on && note.indexOnItsFrame < firstMissing.indexOnItsFrame)
                lastHeard = std::max(lastHeard, note.indexOnItsFrame);
        text += " (of the pile of " + std::to_string(firstMissing.eventsOnItsFrame) +
                " events at frame " + std::to_string(firstMissing.on) + ", between " +
                std::to_string(lastHeard + 1) + " and " +
                std::to_string(firstMissing.indexOnItsFrame) +
                " were played: a cap on events a block; Quelbor's VST 2.4 build itself takes " +
                std::to_string(Quelbor::kMaxEventsPerCall) + " a block)";
    }
    say(text);
}

void Analysis::reportExtra(const std::vector<Run>& extra)
{
    if (extra.empty())
        return;
    std::string text = "extra: " + plural(static_cast<std::int64_t>(extra.size()), "sound") +
                       " that should not be there";
    for (std::size_t i = 0; i < extra.size() && i < kNamed; ++i)
    {
        const double step = measuredStep(*x, extra[i].first, extra[i].end);
        text += (i == 0 ? ": at frame " : ", at frame ") +
                std::to_string(extra[i].first - findings.start) + " of the piece" +
                (step > 0.0 ? " (about note " + std::to_string(keyOf(step)) + ")" : "");
    }
    if (extra.size() > kNamed)
        text += ", ...";
    say(text);
}

HostFindings Analysis::run()
{
    x = &recording.channels[loudestChannel()];
    const std::string kind = recording.isFloat ? std::to_string(recording.bits) + "-bit float"
                                               : std::to_string(recording.bits) + "-bit integer";
    say("recording: " + plural(static_cast<std::int64_t>(recording.channels.size()), "channel") +
        ", " + std::to_string(recording.sampleRate) + " Hz, " + kind + ", " +
        plural(recording.frames, "frame") + " (" +
        format("%.3f s",
               static_cast<double>(recording.frames) / static_cast<double>(recording.sampleRate)) +
        ")");
    const double floor = recording.step / 2.0;
    const std::vector<Run> heard = runsOf(*x, 1.0, floor);
    const std::vector<ExpectedRun> loud = expectedRuns(runsOf(exact, 1.0, 0.0), notes);
    if (loud.empty())
        return cannotCheck("the MIDI file makes Quelbor play no note");
    if (heard.empty())
        return cannotCheck("the recording is silent");
    if (!checkRate(loud, firstLoudFrame(*x) - firstLoudFrame(exact)))
        return cannotCheck("the recording was resampled, so its frames are not the host's: "
                           "export at the session's rate");
    // Quelbor's silence is exact: sound below a thousandth of the peak before the piece is
    // dither or noise, which would join every run to the next.
    const std::int64_t firstLoud = firstLoudFrame(*x);
    float noise = 0.0f;
    for (std::int64_t frame = 0; frame + kNoiseGuard < firstLoud; ++frame)
        noise = std::max(noise, std::fabs((*x)[static_cast<std::size_t>(frame)]));
    if (noise > floor)
        return cannotCheck("the silence before the piece is not silent (noise or dither up to " +
                           format("%.1f dBFS", 20.0 * std::log10(noise)) +
                           "): export without dither, with nothing else playing");
    // The exact render as the recording would hold it: at its level, rounded to its depth.
    const std::vector<ExpectedRun> expected =
        floor > 0.0 && levelFound > 0.0 ? expectedRuns(runsOf(exact, levelFound, floor), notes)
                                        : loud;

    // Of the shifts that put one of the first expected runs on one of the first recorded runs,
    // the one under which most runs are found, the nearest of equals.
    Matching matching;
    bool matched = false;
    for (std::size_t h = 0; h < heard.size() && h < 4; ++h)
        for (std::size_t e = 0; e < expected.size() && e < 4; ++e)
        {
            const std::int64_t shift = heard[h].first - expected[e].run.first;
            Matching candidate = matchRuns(*x, expected, heard, shift);
            const bool better = !matched || candidate.matches.size() > matching.matches.size() ||
                                (candidate.matches.size() == matching.matches.size() &&
                                 std::llabs(shift) < std::llabs(matching.shift));
            if (better)
                matching = std::move(candidate);
            matched = true;
        }
    if (matching.matches.size() * 2 < expected.size())
        return cannotCheck("not a recording of Quelbor playing the MIDI file: " +
                           std::to_string(matching.matches.size()) + " of the file's " +
                           plural(static_cast<std::int64_t>(expected.size()), "sound") +
                           " found in it, by their time and their pitches");

    std::vector<std::int64_t> at;
    std::vector<std::int64_t> onsets;
    std::vector<std::int64_t> ends;
    std::vector<std::int64_t> endsHeard;
    std::vector<int> starting;
    std::vector<int> ending;
    for (const Match& match : matching.matches)
    {
        // A run starts after its first note-on where that note's first sample is 0 (its
        // voice released on that frame): the note-on's frame is the one compared.
        const ExpectedRun& run = *match.expected;
        std::int64_t firstOn = run.notes.front()->on;
        std::int64_t lastOff = run.notes.front()->off;
        for (const ExpectedNote* note : run.notes)
        {
            firstOn = std::min(firstOn, note->on);
            lastOff = std::max(lastOff, note->off);
        }
        starting.push_back(static_cast<int>(std::count_if(run.notes.begin(), run.notes.end(),
                                                          [&](const ExpectedNote* note)
                                                          { return note->on == firstOn; })));
        ending.push_back(static_cast<int>(std::count_if(run.notes.begin(), run.notes.end(),
                                                        [&](const ExpectedNote* note)
                                                        { return note->off == lastOff; })));
        at.push_back(firstOn);
        onsets.push_back(match.heard.first - (run.run.first - firstOn));
        ends.push_back(lastOff);
        endsHeard.push_back(match.heard.end - (run.run.end - lastOff));
    }
    const PlacementFindings onsetFindings =
        placementOf(at, onsets, starting, findings.start, false);
    const PlacementFindings endFindings =
        placementOf(ends, endsHeard, ending, findings.start, true);

    const std::int64_t start = findings.start;
    std::string where;
    if (start == 0)
        where = "the piece starts at the recording's first frame";
    else if (start < 0)
        where = "the piece starts " + plural(-start, "frame") + " (" +
                milliseconds(-start, recording.sampleRate) + ") before the recording";
    else
    {
        where = "the piece starts at frame " + std::to_string(start) + " of the recording (" +
                milliseconds(start, recording.sampleRate) + " of latency or pre-roll)";
        std::int64_t block = 0;
        for (std::int64_t size = kSmallestBlock; size <= kLargestBlock; size *= 2)
            if (start % size == 0)
                block = size;
        where += block != 0 ? ", a whole number of " + std::to_string(block) + "-frame blocks (" +
                                  std::to_string(start / block) + ")"
                            : ", not a whole number of a block size";
    }
    say("start: " + where);

    const int noteCount = static_cast<int>(notes.size());
    say("onsets: " + describePlacement(onsetFindings, noteCount, "start", fileTempo));
    const bool offsApart = onsetFindings.placement == Placement::OnFrames ||
                           endFindings.placement != onsetFindings.placement;
    if (endFindings.placement == Placement::OnFrames)
        say("note-offs: every note stops on its frame");
    else
        say(std::string("note-offs: ") + (offsApart ? "apart from the note-ons, " : "") +
            describePlacement(endFindings, noteCount, "stop", fileTempo));

    // Inside runs of several notes: a note that is not there, or notes off their frames.
    std::vector<const ExpectedNote*> missing;
    int runsOff = 0;
    std::int64_t firstRunOff = 0;
    const double tolerance = 1e-5 + 2.0 * recording.step;
    // Whether each match's notes were released on their frames, so that the next note on each
    // of their voices keeps the exact render's phase.
    std::vector<bool> releasedOnFrame;
    for (std::size_t i = 0; i < matching.matches.size(); ++i)
    {
        const Match& match = matching.matches[i];
        const std::int64_t shiftOfRun = match.heard.first - match.expected->run.first;
        const Fit fit = fitSines(*x, match.heard.first, match.heard.end,
                                 fitNotesOf(*match.expected, shiftOfRun));
        double typical = 0.0;
        for (const double amplitude : fit.amplitudes)
            typical = std::max(typical, amplitude);
        for (std::size_t k = 0; k < fit.amplitudes.size(); ++k)
            if (fit.amplitudes[k] < kMissingAmplitude * typical)
                missing.push_back(match.expected->notes[k]);
        const bool onFrames = fit.largestResidual <= tolerance * std::max(1.0, typical / 0.125);
        if (!onFrames && match.expected->notes.size() > 1 && runsOff++ == 0)
            firstRunOff = match.expected->run.first;
        releasedOnFrame.push_back(onFrames && onsets[i] - at[i] == start &&
                                  endsHeard[i] - ends[i] == start);
    }
    // Runs beyond the recording's ends are not heard, not missing.
    bool cut = false;
    for (const ExpectedRun* run : matching.unmatched)
    {
        if (run->run.first + start < 0 || run->run.end + start > recording.frames)
        {
            cut = true;
            continue;
        }
        for (const ExpectedNote* note : run->notes)
            missing.push_back(note);
    }
    if (runsOff > 0)
        say("chords: notes of " + plural(runsOff, "run") +
            " of several notes off their frames, "
            "the first at frame " +
            std::to_string(firstRunOff) + " of the piece");
    reportMissing(missing);
    reportExtra(matching.extra);
    if (missing.empty() && matching.extra.empty())
        say("notes: none missing, none extra");
    const std::vector<double> gains = reportLevel(matching.matches);
    if (!recording.isFloat)
        say("quantisation: " + std::to_string(recording.bits) + "-bit samples: what rounds to " +
            "silence at that depth counts as silence, and a fit within " +
            format("%.1e", tolerance) + " as exact");

    const std::int64_t lastSound = expected.back().run.end + start;
    if (start < 0)
        return cannotCheck("the recording starts " + plural(-start, "frame") +
                           " after the piece: export from bar 1");
    if (lastSound > recording.frames || cut)
        return cannotCheck("the recording ends " + plural(lastSound - recording.frames, "frame") +
                           " (" + milliseconds(lastSound - recording.frames, recording.sampleRate) +
                           ") before the piece's last sound: export to the end");
    // Where the host moved notes, the voices' phases move with their releases.
    const bool placed = onsetFindings.placement == Placement::OnFrames &&
                        endFindings.placement == Placement::OnFrames;
    const SampleFindings samples =
        compareSamples(matching.matches, releasedOnFrame, gains, tolerance);
    if (samples.compared > 0 && samples.differing * 2 > samples.compared)
        return cannotCheck("not a recording of Quelbor playing the MIDI file: its notes start "
                           "and stop where they should, but their samples are another "
                           "instrument's");
    const bool onTime = placed && runsOff == 0 && missing.empty() && matching.extra.empty() &&
                        samples.differing == 0;
    findings.verdict = onTime ? HostVerdict::OnTime : HostVerdict::Differs;
    say(onTime ? "verdict: on time: every note starts and stops on its frame once the piece's "
                 "start is found"
               : "verdict: not on time: see the lines above");
    return findings;
}
} // namespace

HostFindings checkRecording(const HostCheckInput& input)
{
    return Analysis(input).run();
}
