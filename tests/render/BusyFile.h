// A short MIDI file that is hard to play at every block size alike.
#pragma once

#include "tests/support/MidiFileBytes.h"

// A chord of nine notes (Quelbor drops the ninth), 300 events piled on one frame (more than the
// 255 one call may carry) and notes on odd frames, at 480 ticks a quarter and 120 bpm: 321
// events in all, the last at tick 56.
Bytes busyFile();
