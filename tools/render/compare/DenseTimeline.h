// The MIDI the timing check compares block sizes on when it is given no file: notes on frames of
// every offset, chords, and a pile of more events on one frame than a processing call may carry,
// so that events at block edges, in crowded blocks and past an instrument's per-call limit all
// occur at every block size.
#pragma once

#include "tools/render/midifile/Timeline.h"

#include <cstdint>

Timeline denseTimeline(std::int64_t sampleRate);
