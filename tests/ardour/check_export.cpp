// Measures the file Ardour exported from the session play_and_export.lua builds, or a recording of
// Qtractor playing the MIDI clip written from the same notes: two identical channels at 44100 Hz
// in which every note of the generator's table sounds as Quelbor's sine of that note at amplitude
// 0.125, from its exact first frame to its exact end frame, and a note that finds all eight voices
// busy stays silent. The notes are read from the generator itself, so the two cannot disagree.
// Prints what it measured; exits 1 if any check fails.
//
// Given a block size, the file is a recording of a host's output taken while the transport
// rolled instead: the recorder and the host start at the first frame of one of the audio
// server's blocks, not necessarily the same one, so the session's first frame lies a whole number
// of blocks into the file, and the recording runs on past the session's last frame. Which block is
// found from the first sound: the one nearest to where the earliest note then puts it. Every
// recorded frame before the session's first frame and after its last must be silent.
// Usage: check_export <quelbor_test_notes.lua> <exported.wav> [<block frames>]

#include "tests/ardour/TestNotes.h"
#include "tests/support/ExpectedSine.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr int kRate = 44100;
constexpr long kFrames = 6 * kRate;
constexpr int kVoices = 8;
constexpr double kAmplitude = 0.125; // one voice at Quelbor's gain of 1/8
constexpr double kAmplitudeTolerance = 1e-6;
// Single-precision rounding leaves about 1e-7. A note that starts or stops a frame early or late
// leaves a frame that the fit of its span misses by the voice's sample there, and a pitch 0.01 Hz
// off drifts from the fit by more than 1e-5 within a tenth of a second.
constexpr double kMaxResidual = 1e-5;
constexpr double kPi = 3.14159265358979323846;

struct Note
{
    int number;
    long first;  // the frame of its note-on
    long end;    // the frame of its note-off, the first frame without it
    bool sounds; // false when every voice is busy at its note-on
};

double hertz(double radiansPerFrame)
{
    return radiansPerFrame * kRate / (2.0 * kPi);
}

int failures = 0;

void check(bool passed, const std::string& what)
{
    if (!passed)
    {
        std::printf("FAILED: %s\n", what.c_str());
        ++failures;
    }
}

// Marks the notes that find a free voice, taking the events in the order the generator sends
// them: by frame, and on one frame in the table's order, each note's note-on before its note-off.
void markSounding(std::vector<Note>& notes)
{
    struct Event
    {
        long frame;
        size_t order;
        Note* note;
        bool on;
    };
    std::vector<Event> events;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        events.push_back({notes[i].first, 2 * i, &notes[i], true});
        events.push_back({notes[i].end, 2 * i + 1, &notes[i], false});
    }
    std::sort(events.begin(), events.end(),
              [](const Event& a, const Event& b)
              { return a.frame != b.frame ? a.frame < b.frame : a.order < b.order; });
    int busy = 0;
    for (const Event& event : events)
    {
        if (event.on)
            event.note->sounds = busy < kVoices;
        busy += (event.on ? 1 : -1) * (event.note->sounds ? 1 : 0);
    }
}

// The table's notes, each marked with whether it finds a free voice.
std::vector<Note> readNotes(const char* path)
{
    std::vector<Note> notes;
    for (const TestNote& note : readTestNotes(path))
        notes.push_back({note.number, note.first, note.end, false});
    markSounding(notes);
    return notes;
}

// Frames [first, end) in which the same notes sound.
struct Span
{
    long first;
    long end;
    std::vector<Note> notes;

    long length() const { return end - first; }
};

// Spans between consecutive note-ons and note-offs, from the file's first frame to its last.
std::vector<Span> spansBetweenEvents(const std::vector<Note>& notes)
{
    std::set<long> edges = {0, kFrames};
    for (const Note& note : notes)
    {
        edges.insert(note.first);
        edges.insert(note.end);
    }
    std::vector<Span> spans;
    for (auto edge = edges.begin(); std::next(edge) != edges.end(); ++edge)
    {
        Span span{*edge, *std::next(edge), {}};
        for (const Note& note : notes)
            if (note.first <= span.first && span.first < note.end)
                span.notes.push_back(note);
        spans.push_back(span);
    }
    return spans;
}

using Column = std::vector<double>;

// Coefficients c minimising |sum_k c[k] * columns[k] - samples|, from the normal equations. Their
// matrix is symmetric and positive definite, so elimination needs no pivoting.
std::vector<double> leastSquares(const std::vector<Column>& columns, const float* samples)
{
    const size_t n = columns.size();
    std::vector<std::vector<double>> system(n, std::vector<double>(n + 1, 0.0));
    for (size_t row = 0; row < n; ++row)
        for (size_t i = 0; i < columns[row].size(); ++i)
        {
            for (size_t column = 0; column < n; ++column)
                system[row][column] += columns[row][i] * columns[column][i];
            system[row][n] += columns[row][i] * samples[i];
        }
    for (size_t pivot = 0; pivot < n; ++pivot)
        for (size_t row = pivot + 1; row < n; ++row)
        {
            const double factor = system[row][pivot] / system[pivot][pivot];
            for (size_t column = pivot; column <= n; ++column)
                system[row][column] -= factor * system[pivot][column];
        }
    std::vector<double> solution(n);
    for (size_t row = n; row-- > 0;)
    {
        double sum = system[row][n];
        for (size_t column = row + 1; column < n; ++column)
            sum -= system[row][column] * solution[column];
        solution[row] = sum / system[row][row];
    }
    return solution;
}

// One sine of a fit: a sin(step t) + b cos(step t), t in frames from the span's first frame.
struct Sine
{
    double step; // radians per frame
    double a;
    double b;

    double amplitude() const { return std::hypot(a, b); }
    double at(long t) const { return a * std::sin(step * t) + b * std::cos(step * t); }
};

// Fits the span to a sum of sines of its notes' pitches with free amplitudes and phases: the
// phase a voice starts at depends on how long Ardour ran the instance before the transport rolled.
std::vector<Sine> fitNotes(const Span& span, const float* samples)
{
    std::vector<Column> columns;
    for (const Note& note : span.notes)
    {
        const double step = expectedRadiansPerFrame(note.number);
        Column sine(span.length());
        Column cosine(span.length());
        for (long t = 0; t < span.length(); ++t)
        {
            sine[t] = std::sin(step * t);
            cosine[t] = std::cos(step * t);
        }
        columns.push_back(sine);
        columns.push_back(cosine);
    }
    const std::vector<double> c = leastSquares(columns, samples + span.first);
    std::vector<Sine> sines;
    for (size_t k = 0; k < span.notes.size(); ++k)
        sines.push_back({expectedRadiansPerFrame(span.notes[k].number), c[2 * k], c[2 * k + 1]});
    return sines;
}

double largestResidual(const Span& span, const float* samples, const std::vector<Sine>& sines)
{
    double largest = 0.0;
    for (long t = 0; t < span.length(); ++t)
    {
        double model = 0.0;
        for (const Sine& sine : sines)
            model += sine.at(t);
        largest = std::max(largest, std::fabs(samples[span.first + t] - model));
    }
    return largest;
}

std::string framesName(const Span& span)
{
    return "frames " + std::to_string(span.first) + "-" + std::to_string(span.end - 1);
}

bool silent(const float* first, const float* end)
{
    return std::all_of(first, end, [](float s) { return s == 0.0f; });
}

void checkSilentSpan(const Span& span, const float* samples)
{
    const bool isSilent = silent(samples + span.first, samples + span.end);
    std::printf("%s: %s\n", framesName(span).c_str(),
                isSilent ? "silent (exactly 0.0)" : "NOT silent");
    check(isSilent, framesName(span) + " are not silent");
}

// Every span between events must be the sum of exactly its notes' sines: the residual pins both
// the frames where the notes start and stop and their pitches.
void checkSoundingSpan(const Span& span, const float* samples)
{
    std::printf("%s:\n", framesName(span).c_str());
    const std::vector<Sine> fit = fitNotes(span, samples);
    for (size_t k = 0; k < span.notes.size(); ++k)
    {
        const Note& note = span.notes[k];
        const double amplitude = fit[k].amplitude();
        const double expected = note.sounds ? kAmplitude : 0.0;
        std::printf("  note %d at %.6f Hz: %s, amplitude %.8f (%+.1e)\n", note.number,
                    hertz(fit[k].step), note.sounds ? "sounds" : "silent (no free voice)",
                    amplitude, amplitude - expected);
        check(std::fabs(amplitude - expected) < kAmplitudeTolerance,
              "note " + std::to_string(note.number) + " in " + framesName(span) + ": amplitude");
    }
    const double residual = largestResidual(span, samples, fit);
    std::printf("  largest residual %.2e\n", residual);
    check(residual < kMaxResidual,
          framesName(span) + ": the samples do not fit their notes' sines");
}

// The file's frames, left and right interleaved, or nothing if the file is not stereo at 44100 Hz
// or holds other than the session's 6 s (a recording: fewer than them).
std::vector<float> readFrames(const char* path, bool recording)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file)
    {
        std::printf("FAILED: cannot read %s: %s\n", path, sf_strerror(nullptr));
        return {};
    }
    std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    std::printf("%s: %d channels, %d Hz, %ld frames\n", path, info.channels, info.samplerate,
                static_cast<long>(info.frames));
    const bool lengthFits = recording ? info.frames >= kFrames : info.frames == kFrames;
    if (info.channels != 2 || info.samplerate != kRate || !lengthFits || read != info.frames)
    {
        std::printf("FAILED: expected 2 channels at %d Hz, %s%ld frames\n", kRate,
                    recording ? "at least " : "", kFrames);
        return {};
    }
    return frames;
}

// Returns the left channel after checking that the right one is the same, frame for frame.
std::vector<float> checkChannelsIdentical(const std::vector<float>& frames)
{
    std::vector<float> left(frames.size() / 2);
    bool identical = true;
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = frames[2 * i];
        identical = identical && frames[2 * i] == frames[2 * i + 1];
    }
    std::printf("channels %s\n", identical ? "identical" : "DIFFER");
    check(identical, "the channels differ");
    return left;
}

// The recorded frame of the session's first frame, a whole number of blocks into the recording,
// or -1 if there is none: no sound, or the session's 6 s would not fit after it.
long sessionStart(const std::vector<float>& recorded, const std::vector<Note>& notes, long block)
{
    const auto sound =
        std::find_if(recorded.begin(), recorded.end(), [](float s) { return s != 0.0f; });
    long earliest = kFrames;
    for (const Note& note : notes)
        earliest = std::min(earliest, note.first);
    if (sound == recorded.end())
    {
        std::printf("FAILED: the recording is silent\n");
        return -1;
    }
    const double blocks = static_cast<double>(sound - recorded.begin() - earliest) / block;
    const long start = std::lround(blocks) * block;
    std::printf(
        "the session starts at recorded frame %ld, the start of block %ld (of %ld frames)\n", start,
        start / block, block);
    if (start < 0 || start + kFrames > static_cast<long>(recorded.size()))
    {
        std::printf("FAILED: the recording does not hold the session's %ld frames from there\n",
                    kFrames);
        return -1;
    }
    return start;
}

// The session's frames out of a recording, after checking that the recorded frames before and
// after them are silent.
std::vector<float> sessionFrames(const std::vector<float>& recorded, long start)
{
    const auto first = recorded.begin() + start;
    const auto end = first + kFrames;
    const bool before = silent(recorded.data(), recorded.data() + start);
    const bool after = silent(recorded.data() + start + kFrames, recorded.data() + recorded.size());
    std::printf("recorded frames before the session: %ld, %s; after it: %ld, %s\n", start,
                before ? "silent (exactly 0.0)" : "NOT silent",
                static_cast<long>(recorded.end() - end),
                after ? "silent (exactly 0.0)" : "NOT silent");
    check(before, "the recorded frames before the session are not silent");
    check(after, "the recorded frames after the session are not silent");
    return std::vector<float>(first, end);
}

} // namespace

int main(int argc, char** argv)
{
    const long block = argc == 4 ? std::atol(argv[3]) : 0;
    if ((argc != 3 && argc != 4) || (argc == 4 && block <= 0))
    {
        std::fprintf(stderr, "usage: %s <quelbor_test_notes.lua> <exported.wav> [<block frames>]\n",
                     argv[0]);
        return 2;
    }
    const bool recording = block > 0;
    const std::vector<Note> notes = readNotes(argv[1]);
    const std::vector<float> frames = readFrames(argv[2], recording);
    if (notes.empty() || frames.empty())
        return 1;
    std::vector<float> samples = checkChannelsIdentical(frames);
    if (recording)
    {
        const long start = sessionStart(samples, notes, block);
        if (start < 0)
            return 1;
        samples = sessionFrames(samples, start);
    }
    for (const Span& span : spansBetweenEvents(notes))
    {
        if (span.notes.empty())
            checkSilentSpan(span, samples.data());
        else
            checkSoundingSpan(span, samples.data());
    }
    if (failures > 0)
    {
        std::printf("%d checks failed\n", failures);
        return 1;
    }
    std::printf("all checks passed\n");
    return 0;
}
