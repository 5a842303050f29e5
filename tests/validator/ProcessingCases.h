// The processing cases: one busy piece of MIDI rendered through the built module the ways
// different hosts drive it. Each must give the same bits as a plain render, since the output
// depends on neither block size, host rate nor buffer layout.
#pragma once

#include "host/Host.h"
#include "host/OfflineRender.h"
#include "host/PluginInstance.h"
#include "tests/support/LargestBlock.h"
#include "tests/validator/GuardedProcessor.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class PluginLibrary;

constexpr std::int64_t kCaseFrames = 8 * 44100;

// An instance of the built module on a host of its own, started at 44100 Hz for blocks of up to
// `blockSize` frames, and a guarded processor for it.
struct StartedInstance
{
    StartedInstance(PluginLibrary& library, VstInt32 blockSize,
                    RealtimeObserver* observer = nullptr);

    Host host;
    PluginInstance instance;
    GuardedProcessor processor;
};

// Chords on all eight voices and notes beyond them, the extreme note numbers, data bytes above
// 127, note-offs and velocity-0 note-ons, controllers, pitch bend, pressure, system messages,
// small piles of events on one frame, and holds longer than 8192 frames: at most a few dozen
// events in any 8192 frames.
std::vector<TimedEvent> busyTimeline(std::int64_t totalFrames, unsigned seed);

struct Block
{
    VstInt32 frames;
    BlockLayout layout;
};

// Chooses block number `index`; it may first send the instance requests, as hosts do between
// blocks.
using BlockPlan = std::function<Block(int index, PluginInstance& instance)>;

struct ProcessingCase
{
    std::string name;
    BlockPlan plan;
};

const std::vector<ProcessingCase>& processingCases();

// Blocks of `frames` frames each, separate buffers, the end against a guard page.
BlockPlan fixedBlocks(VstInt32 frames);

// The block sizes the cases cycle through: 1, 2, 137, 157, 512, 4096, 8192, the largest block and
// 0, each followed by a random size from 0 to 8192, which keeps the blocks of a piece many.
VstInt32 changingBlockSize(int index);

// Renders `timeline` through renderOffline in the blocks `plan` chooses, each of at most the
// largest block, in guarded buffers; the last block is cut to end at `totalFrames`, and a block
// that would carry more than 255 events ends before the 256th.
std::vector<float> renderTimeline(GuardedProcessor& processor, PluginInstance& instance,
                                  const std::vector<TimedEvent>& timeline, std::int64_t totalFrames,
                                  const BlockPlan& plan);

// A fresh instance on a host of its own, started at 44100 Hz for the largest block, renders
// `timeline` as the case says; `counts` receives what was sent.
std::vector<float> renderCase(PluginLibrary& library, const ProcessingCase& processingCase,
                              const std::vector<TimedEvent>& timeline, std::int64_t totalFrames,
                              RealtimeObserver* observer, ProcessingCounts& counts);

// Bad input that every instance must survive: for each status byte 0 ... 255, lists that pair
// every data byte 0 ... 255 with itself and with its mirror 255 - d, at offsets from before to
// beyond their 64-frame blocks and out of order; then eight rounds of note-offs for every note
// number 0 ... 255, which leave no voice sounding.
void sendEveryStatusWithEveryDataByte(GuardedProcessor& processor);

// The plain render every case is held to: renderOffline in 512-frame blocks at 44100 Hz.
std::vector<float> referenceRender(PluginLibrary& library, const std::vector<TimedEvent>& timeline,
                                   std::int64_t totalFrames);

// True when every sample is 0.
bool isSilent(const std::vector<float>& samples);
