// Measures the file Ardour exported from the session play_and_export.lua builds: two identical
// channels at 44100 Hz in which every note of quelbor_test_notes.lua sounds as a sine of its
// equal-tempered frequency at amplitude 0.125, from its exact first frame to its exact end frame.
// Prints what it measured; exits 1 if any check fails.
// Usage: check_export <exported.wav>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr int kRate = 44100;
constexpr long kFrames = 6 * kRate;
constexpr double kAmplitude = 0.125; // one voice at Quelbor's gain of 1/8
constexpr double kAmplitudeTolerance = 1e-6;
constexpr double kMaxResidual = 1e-5;
constexpr double kFrequencyTolerance = 0.01; // Hz
constexpr double kPi = 3.14159265358979323846;

// Quelbor's phase steps by f * 2 pi / 44100 per frame with 2 pi rounded to single precision, a
// relative 2.8e-8 above the true value (the measured frequencies show it: 440.000012 Hz). Over
// the one-second chords sines of the true 2 pi drift up to 5e-5 away from the samples, so the
// shape is compared with the sine Quelbor is meant to produce.
constexpr double kOscillatorTwoPi = 6.2831855f;

struct Note
{
    int number;
    long first; // the frame of its note-on
    long end;   // the frame of its note-off, the first frame without it
    bool sounds;
};

// The notes quelbor_test_notes.lua plays, as they should sound.
const Note kNotes[] = {
    {69, 22050, 66150, true}, // A4 from 0.5 s to 1.5 s
    // C major
    {60, 88200, 132300, true},
    {64, 88200, 132300, true},
    {67, 88200, 132300, true},
    // Nine at once
    {72, 154350, 198450, true},
    {74, 154350, 198450, true},
    {76, 154350, 198450, true},
    {77, 154350, 198450, true},
    {79, 154350, 198450, true},
    {81, 154350, 198450, true},
    {83, 154350, 198450, true},
    {84, 154350, 198450, true},
    {86, 154350, 198450, false}, // the ninth: every voice is busy
    // Odd frames
    {57, 220501, 231337, true},
    {62, 236543, 245761, true},
    {65, 250001, 259999, true},
    {72, 250777, 261111, true},
};

float formulaFrequency(int note)
{
    return static_cast<float>(440.0 * std::pow(2.0, (note - 69.0) / 12.0));
}

double oscillatorStep(int note) // radians per frame
{
    return formulaFrequency(note) * kOscillatorTwoPi / kRate;
}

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

// Frames [first, end) in which the same notes sound, with time measured from their middle so that
// the sine and cosine columns of a fit stay apart from the columns that move a frequency.
struct Span
{
    long first;
    long end;
    std::vector<Note> notes;

    long length() const { return end - first; }
    double time(long frame) const { return frame - 0.5 * (first + end - 1); }
};

// Spans between consecutive note-ons and note-offs, from the file's first frame to its last.
std::vector<Span> spansBetweenEvents()
{
    std::set<long> edges = {0, kFrames};
    for (const Note& note : kNotes)
    {
        edges.insert(note.first);
        edges.insert(note.end);
    }
    std::vector<Span> spans;
    for (auto edge = edges.begin(); std::next(edge) != edges.end(); ++edge)
    {
        Span span{*edge, *std::next(edge), {}};
        for (const Note& note : kNotes)
            if (note.first <= span.first && span.first < note.end)
                span.notes.push_back(note);
        spans.push_back(span);
    }
    return spans;
}

using Column = std::vector<double>;

// Coefficients c minimising |sum_k c[k] * columns[k] - samples| by the normal equations, solved by
// Gaussian elimination with partial pivoting.
std::vector<double> leastSquares(const std::vector<Column>& columns, const float* samples)
{
    const size_t n = columns.size();
    std::vector<std::vector<double>> system(n, std::vector<double>(n + 1, 0.0));
    for (size_t row = 0; row < n; ++row)
    {
        for (size_t column = 0; column < n; ++column)
            for (size_t i = 0; i < columns[row].size(); ++i)
                system[row][column] += columns[row][i] * columns[column][i];
        for (size_t i = 0; i < columns[row].size(); ++i)
            system[row][n] += columns[row][i] * samples[i];
    }
    for (size_t pivot = 0; pivot < n; ++pivot)
    {
        size_t best = pivot;
        for (size_t row = pivot + 1; row < n; ++row)
            if (std::fabs(system[row][pivot]) > std::fabs(system[best][pivot]))
                best = row;
        std::swap(system[pivot], system[best]);
        for (size_t row = pivot + 1; row < n; ++row)
        {
            const double factor = system[row][pivot] / system[pivot][pivot];
            for (size_t column = pivot; column <= n; ++column)
                system[row][column] -= factor * system[pivot][column];
        }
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

// One sine of a fit: a sin(step t) + b cos(step t), t in frames from the span's middle.
struct Sine
{
    double step; // radians per frame
    double a;
    double b;

    double amplitude() const { return std::hypot(a, b); }
    double at(double t) const { return a * std::sin(step * t) + b * std::cos(step * t); }
};

void appendSineAndCosine(std::vector<Column>& columns, const Span& span, double step)
{
    Column sine(span.length());
    Column cosine(span.length());
    for (long i = 0; i < span.length(); ++i)
    {
        sine[i] = std::sin(step * span.time(span.first + i));
        cosine[i] = std::cos(step * span.time(span.first + i));
    }
    columns.push_back(sine);
    columns.push_back(cosine);
}

// Fits the span to a sum of sines with these steps and free amplitudes and phases.
std::vector<Sine> fitSines(const Span& span, const float* samples, const std::vector<double>& steps)
{
    std::vector<Column> columns;
    for (double step : steps)
        appendSineAndCosine(columns, span, step);
    const std::vector<double> c = leastSquares(columns, samples + span.first);
    std::vector<Sine> sines;
    for (size_t k = 0; k < steps.size(); ++k)
        sines.push_back({steps[k], c[2 * k], c[2 * k + 1]});
    return sines;
}

// Measures each sine's step, starting from the given ones, by Gauss-Newton: the derivative of
// a sin(step t) + b cos(step t) by the step joins the fit as one more column per sine, and its
// coefficient is the step's correction.
std::vector<double> measureSteps(const Span& span, const float* samples, std::vector<double> steps)
{
    for (int iteration = 0; iteration < 5; ++iteration)
    {
        std::vector<Column> columns;
        for (const Sine& sine : fitSines(span, samples, steps))
        {
            appendSineAndCosine(columns, span, sine.step);
            Column derivative(span.length());
            for (long i = 0; i < span.length(); ++i)
            {
                const double t = span.time(span.first + i);
                derivative[i] =
                    t * (sine.a * std::cos(sine.step * t) - sine.b * std::sin(sine.step * t));
            }
            columns.push_back(derivative);
        }
        const std::vector<double> c = leastSquares(columns, samples + span.first);
        for (size_t k = 0; k < steps.size(); ++k)
            steps[k] += c[3 * k + 2];
    }
    return steps;
}

double largestResidual(const Span& span, const float* samples, const std::vector<Sine>& sines)
{
    double largest = 0.0;
    for (long frame = span.first; frame < span.end; ++frame)
    {
        double model = 0.0;
        for (const Sine& sine : sines)
            model += sine.at(span.time(frame));
        largest = std::max(largest, std::fabs(samples[frame] - model));
    }
    return largest;
}

std::string framesName(const Span& span)
{
    return "frames " + std::to_string(span.first) + "-" + std::to_string(span.end - 1);
}

void checkSilentSpan(const Span& span, const float* samples)
{
    const bool silent =
        std::all_of(samples + span.first, samples + span.end, [](float s) { return s == 0.0f; });
    std::printf("%s: %s\n", framesName(span).c_str(),
                silent ? "silent (exactly 0.0)" : "NOT silent");
    check(silent, framesName(span) + " are not silent");
}

// Every span between events must be the sum of exactly its notes' sines: a note that started or
// stopped one frame off would leave a frame that no such sum fits.
void checkSoundingSpan(const Span& span, const float* samples)
{
    std::printf("%s:\n", framesName(span).c_str());
    std::vector<double> steps;
    std::vector<double> soundingSteps;
    for (const Note& note : span.notes)
    {
        steps.push_back(oscillatorStep(note.number));
        if (note.sounds)
            soundingSteps.push_back(oscillatorStep(note.number));
    }
    const std::vector<Sine> fit = fitSines(span, samples, steps);
    const std::vector<double> measuredSteps = measureSteps(span, samples, soundingSteps);

    auto measured = measuredSteps.begin();
    for (size_t k = 0; k < span.notes.size(); ++k)
    {
        const Note& note = span.notes[k];
        const double amplitude = fit[k].amplitude();
        const std::string name = "note " + std::to_string(note.number) + " in " + framesName(span);
        if (!note.sounds)
        {
            std::printf("  note %d: silent, amplitude %.2e\n", note.number, amplitude);
            check(amplitude < kAmplitudeTolerance, name + ": should be silent");
            continue;
        }
        const double frequency = hertz(*measured++);
        std::printf("  note %d: %.6f Hz (formula %.6f Hz), amplitude %.8f (%+.1e)\n", note.number,
                    frequency, formulaFrequency(note.number), amplitude, amplitude - kAmplitude);
        check(std::fabs(frequency - formulaFrequency(note.number)) < kFrequencyTolerance,
              name + ": frequency");
        check(std::fabs(amplitude - kAmplitude) < kAmplitudeTolerance, name + ": amplitude");
    }

    const double residual = largestResidual(span, samples, fit);
    std::printf("  largest residual %.2e\n", residual);
    check(residual < kMaxResidual,
          framesName(span) + ": the samples do not fit their notes' sines");
}

// The exported frames, left and right interleaved, or nothing if the file is not 6 s of stereo at
// 44100 Hz.
std::vector<float> readExport(const char* path)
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
    if (info.channels != 2 || info.samplerate != kRate || info.frames != kFrames || read != kFrames)
    {
        std::printf("FAILED: expected 2 channels at %d Hz, %ld frames\n", kRate, kFrames);
        return {};
    }
    return frames;
}

// Returns the left channel after checking that the right one is the same, frame for frame.
std::vector<float> checkChannelsIdentical(const std::vector<float>& frames)
{
    std::vector<float> left(kFrames);
    bool identical = true;
    for (long i = 0; i < kFrames; ++i)
    {
        left[i] = frames[2 * i];
        identical = identical && frames[2 * i] == frames[2 * i + 1];
    }
    std::printf("channels %s\n", identical ? "identical" : "DIFFER");
    check(identical, "the channels differ");
    return left;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <exported.wav>\n", argv[0]);
        return 2;
    }
    const std::vector<float> frames = readExport(argv[1]);
    if (frames.empty())
        return 1;
    const std::vector<float> samples = checkChannelsIdentical(frames);
    for (const Span& span : spansBetweenEvents())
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
