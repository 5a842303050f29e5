// A whole render as quelbor-render runs it: MIDI file in, plug-in driven as a host drives it,
// WAV file out.
#pragma once

#include "tools/render/Invocation.h"
#include "tools/render/midifile/Timeline.h"

#include <cstdint>
#include <string>
#include <vector>

// The peak and RMS level of every channel of a render, gathered block by block. A sample that is
// not a finite number (NaN, an infinity) counts as silence there, and is counted apart.
class ChannelLevels
{
public:
    explicit ChannelLevels(int channels);

    void add(const float* const* channels, int frames);

    int channels() const { return static_cast<int>(peaks.size()); }
    // Largest magnitude of the channel's samples; 0 before any frame.
    double peak(int channel) const { return peaks[static_cast<std::size_t>(channel)]; }
    // Square root of the mean square over every frame added; 0 before any frame.
    double rms(int channel) const;

    // Samples that are not finite numbers, every channel counted, and the frame of the first.
    std::int64_t nonFiniteSamples() const { return nonFinite; }
    std::int64_t firstNonFiniteFrame() const { return firstNonFinite; }

private:
    std::vector<double> peaks;
    std::vector<double> sumsOfSquares;
    std::int64_t frames = 0;
    std::int64_t nonFinite = 0;
    std::int64_t firstNonFinite = -1;
};

struct RenderReport
{
    std::string output; // as messages name it
    std::int64_t frames;
    std::int64_t sampleRate;
    SampleFormat format;
    std::vector<double> peaks; // a channel each
    std::vector<double> rmsLevels;
    std::int64_t eventsSent;
    std::int64_t nonFiniteSamples;
    std::int64_t firstNonFiniteFrame;
};

// The events of the input file at the sample rate. Throws std::runtime_error with a one-line
// message that begins with the file when it cannot be read or played.
Timeline readTimeline(const Invocation& invocation);

// Until --tail seconds after the file's last event (End of Track included), and at least up to
// the frame of the last event sent, so that every event is sent.
std::int64_t renderLength(const Timeline& timeline, const RenderOptions& options);

// The whole render, renderLength frames long:
// - a VST 2.4 plug-in sees entry, effOpen, effSetSampleRate, effSetBlockSize, effMainsChanged 1,
//   effStartProcess, per block effProcessEvents (when the block has events) and
//   processReplacing, then effStopProcess, effMainsChanged 0, effClose; a plug-in of another
//   format, the calls its player makes (formats/);
// - damage that the MIDI file reader repairs (MidiFileReader.h) is reported on stderr, a line
//   each, unless options.strict, which refuses it;
// - the MIDI file is read here; the rest happens in a child process (system/ChildRender.h);
// - there the output is opened (OutputFile.h) before the plug-in is loaded, so that what can be
//   checked is checked before anything is rendered;
// - the plug-in's channels are read once it is open (effOpen for VST 2.4); a plug-in that
//   changes them afterwards fails the render;
// - a plug-in that ends the child process (exit, crash, signal) or outlasts options.timeoutSeconds
//   fails the render;
// - the plug-in is closed and unloaded before the WAV file is committed, so that one that crashes
//   then fails the render and leaves the old file;
// - the processes the plug-in starts end with the render (the child leads a process group), and
//   a copy of the child that the plug-in forks writes nothing (ChildProcess.h);
// - the WAV file exists only after a success, unless it is written directly (OutputFile.h);
// - when the WAV file went to a pipe whose reader has gone, the tool ends by SIGPIPE, as the
//   writer of a pipeline does.
// Throws std::runtime_error with a one-line message that begins with the file it concerns: the
// MIDI file, the plug-in or the WAV file.
RenderReport renderMidiFile(const Invocation& invocation);

// "out.wav: 2.000 s, 88200 frames at 44100 Hz, 32-bit float; peak 0.1250 0.1250, ..."; every
// figure whole, however large.
std::string summaryLine(const RenderReport& report);

// "out.wav: warning: 3 samples are not finite numbers (NaN or infinite), the first at frame
// 1000; ..."; empty when every sample is finite.
std::string nonFiniteWarning(const RenderReport& report);
