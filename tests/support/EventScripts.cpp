/*
 * Builds event scripts as plain data. Small functions list events at frames counted from the start
 * of a piece, inBlocksOf cuts such a list into blocks with frames relative to each block, and
 * sharedEventScripts collects the results in one table beside scripts written out block by block.
 * timelineOf undoes the cutting by adding each block's start back. Lists given to inBlocksOf must
 * be in ascending frame order, because it walks them once and never goes back.
 */
#include "tests/support/EventScripts.h"

#include "synth/Quelbor.h"
#include "tests/support/HostEvents.h"

#include <algorithm>

namespace
{
// Eight notes and a ninth on one frame, two of the eight released with the ninth's note-off
// between them, and a note that takes a freed voice.
std::vector<TimedEvent> chordAndDroppedNinth()
{
    std::vector<TimedEvent> events;
    // The bound is inclusive: 60 to 67 are the eight notes and 68 is the ninth.
    for (int note = 60; note <= 68; ++note)
        events.push_back(noteOn(100, note));
    events.push_back(noteOff(3000, 61));
    events.push_back(noteOff(3000, 68));
    events.push_back(noteOff(3000, 63));
    events.push_back(noteOn(3001, 80));
    return events;
}

// 300 events spread over one block: notes starting and stopping on every voice, some held.
std::vector<TimedEvent> threeHundredSpread()
{
    std::vector<TimedEvent> events;
    for (int i = 0; i < 150; ++i)
    {
        const int note = 30 + i % 50;
        events.push_back(noteOn(13 * i, note));
        // Every seventh note gets a controller message in place of its note-off and so is held,
        // until a later round of the 50 notes releases the same pitch: note 30 starts at i = 0 and
        // is first released at i = 50. The 5-frame gap is shorter than the 13-frame step, which
        // keeps the list in frame order; the last event falls on frame 1942.
        events.push_back(i % 7 == 0 ? midi(13 * i + 5, 0xB0, 1, 64) : noteOff(13 * i + 5, note));
    }
    return events;
}

// 300 events on one frame, the only sounding ones last: they lie beyond the first call's.
std::vector<TimedEvent> threeHundredOnOneFrame()
{
    // The 290 controller messages alone must overfill one call, or some notes would already be in
    // the first.
    static_assert(Quelbor::kMaxEventsPerCall < 290, "the notes must come in a later call");
    std::vector<TimedEvent> events;
    for (int i = 0; i < 290; ++i)
        events.push_back(midi(100, 0xB0, 1, static_cast<unsigned char>(i & 0x7F)));
    for (int note = 60; note < 70; ++note)
        events.push_back(noteOn(100, note));
    return events;
}

// A short piece whose events fall on block boundaries and between them for every block size
// here.
std::vector<TimedEvent> piece()
{
    // Frames 36 and 37 lie on either side of the first boundary between 37-frame blocks, 511 and
    // 512 of one between 512-frame blocks, 4095 and 4096 of the one between 4096-frame blocks;
    // 8191 is the last frame. On frame 4096 the order counts: note 64 is released before it starts
    // again.
    return {noteOn(0, 69),     noteOn(1, 57),    noteOn(36, 60),    noteOn(37, 64),
            noteOff(511, 57),  noteOn(512, 67),  noteOff(513, 60),  midi(1000, 0xE0, 0, 0x50),
            noteOff(2047, 69), noteOn(2048, 72), noteOn(4095, 76),  noteOff(4096, 64),
            noteOff(4096, 67), noteOn(4096, 64), noteOff(6000, 72), noteOff(8191, 64)};
}
} // namespace

// `blockFrames` must be above 0, or the loop would never advance. Events at or beyond
// `totalFrames` end up in no block.
std::vector<ScriptBlock> inBlocksOf(std::uint32_t blockFrames, std::int64_t totalFrames,
                                    const std::vector<TimedEvent>& events)
{
    std::vector<ScriptBlock> blocks;
    auto next = events.begin();
    for (std::int64_t start = 0; start < totalFrames; start += blockFrames)
    {
        // The last block takes what remains: 8192 frames in blocks of 37 give 221 full blocks and
        // one of 15.
        const std::int64_t end = std::min(start + blockFrames, totalFrames);
        ScriptBlock block{static_cast<std::uint32_t>(end - start), {}};
        // `next` carries over from block to block, so each event is placed once. With 512-frame
        // blocks, frame 1001 becomes offset 489 in the second block, and frame 512 is offset 0
        // there, not the end of the first.
        for (; next != events.end() && next->frame < end; ++next)
            block.events.push_back({next->frame - start, next->bytes});
        blocks.push_back(block);
    }
    return blocks;
}

std::vector<TimedEvent> timelineOf(const std::vector<ScriptBlock>& blocks)
{
    std::vector<TimedEvent> timeline;
    std::int64_t start = 0;
    for (const ScriptBlock& block : blocks)
    {
        for (const TimedEvent& event : block.events)
            timeline.push_back({start + event.frame, event.bytes});
        // A block of no frames leaves `start` alone, so its events share a frame with the start of
        // the next block.
        start += block.frames;
    }
    return timeline;
}

std::int64_t totalFrames(const std::vector<ScriptBlock>& blocks)
{
    std::int64_t total = 0;
    for (const ScriptBlock& block : blocks)
        total += block.frames;
    return total;
}

std::vector<EventScript> sharedEventScripts()
{
    // The rows with blocks of no frames are spelled out because inBlocksOf cannot produce such
    // blocks. In that script the note-off of 60 and the note-on of 62 both fall on frame 300, and
    // note 64 on 305.
    std::vector<EventScript> scripts = {
        {"NoteAtAnOddOffset", inBlocksOf(512, 4096, {noteOn(1001, 69), noteOff(3333, 69)})},
        {"ChordOfEightAndADroppedNinth", inBlocksOf(512, 8192, chordAndDroppedNinth())},
        {"NoteOffAndNoteOnOnOneFrame",
         inBlocksOf(512, 2048,
                    {noteOn(10, 60), noteOff(700, 60), noteOn(700, 64), noteOn(700, 67),
                     noteOff(700, 67), noteOff(1024, 64), noteOn(1024, 64)})},
        {"VelocityZeroIsANoteOff",
         inBlocksOf(512, 2048,
                    {noteOn(5, 60), noteOn(6, 62), midi(900, 0x90, 60, 0), noteOn(901, 72)})},
        {"ThreeHundredEventsInOneBlock", inBlocksOf(4096, 4096, threeHundredSpread())},
        {"ThreeHundredEventsOnOneFrame", inBlocksOf(1024, 1024, threeHundredOnOneFrame())},
        {"EmptyBlocksAndBlocksOfNoFrames",
         {{0, {noteOn(0, 60)}},
          {0, {}},
          {300, {}},
          {0, {noteOff(0, 60), noteOn(0, 62)}},
          {212, {noteOn(5, 64)}},
          {512, {}}}},
        {"ABlockOfAMillionFrames",
         {{1 << 20, {noteOn(1, 69), noteOn(700001, 72), noteOff(1000000, 69)}}}},
    };
    // All four rows hold the same events over the same 8192 frames, so only the block size differs
    // between them.
    for (std::uint32_t blockFrames : {1u, 37u, 512u, 4096u})
        scripts.push_back({"PieceInBlocksOf" + std::to_string(blockFrames),
                           inBlocksOf(blockFrames, 8192, piece())});
    return scripts;
}
