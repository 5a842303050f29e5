// The notes a MIDI file makes Quelbor sound, worked out from its events as the instrument takes
// them: each note-on takes the lowest-numbered free voice of eight, or is dropped when all are
// busy; a note-off (or a note-on of velocity 0) frees the first voice sounding its note.
#pragma once

#include "host/OfflineRender.h"

#include <cstdint>
#include <vector>

struct ExpectedNote
{
    int key;
    std::int64_t on;  // the frame of its note-on
    std::int64_t off; // the frame of the note-off that frees its voice; `end` when none does
    int voice;        // 0 ... 7
    // Events sent on the frame of its note-on: more than a host may pass in one block.
    int eventsOnItsFrame;
    int indexOnItsFrame; // of its note-on among them, from 0
};

// Only the notes that are heard (a voice found, and held for a frame at least), in the order of
// their note-ons; `end` stands for a note never
// stopped.
std::vector<ExpectedNote> expectedNotes(const std::vector<TimedEvent>& events, std::int64_t end);
