ardour {
    ["type"] = "dsp",
    name = "Quelbor Test Notes",
    category = "Utility",
    license = "MIT",
    author = "Quelbor",
    description = [[Writes a fixed set of MIDI notes into the track at exact session frames.]]
}

-- { note, first frame, end frame } at 44100 frames per second: the note-on lands on the first
-- frame and the note-off on the end frame. check_export.cpp reads its notes from this table, so
-- keep it as it is: `local notes = {` to a closing brace alone on its line, three whole numbers
-- in each row's braces.
local notes = {
    { 69, 22050, 66150 }, -- A4 from 0.5 s to 1.5 s
    { 60, 88200, 132300 }, { 64, 88200, 132300 }, { 67, 88200, 132300 }, -- C major
    -- Nine at once: the ninth finds every voice busy and stays silent.
    { 72, 154350, 198450 }, { 74, 154350, 198450 }, { 76, 154350, 198450 },
    { 77, 154350, 198450 }, { 79, 154350, 198450 }, { 81, 154350, 198450 },
    { 83, 154350, 198450 }, { 84, 154350, 198450 }, { 86, 154350, 198450 },
    -- Odd frames: 236543 is the last frame of a 1024-frame block, 245761 the second of one.
    { 57, 220501, 231337 },
    { 62, 236543, 245761 },
    { 65, 250001, 259999 }, { 72, 250777, 261111 },
}

local NOTE_ON, NOTE_OFF, VELOCITY = 0x90, 0x80, 100

-- Every note-on and note-off in frame order; events on one frame keep the order of the list
-- above, so the ninth note-on is the last of its frame.
local events = {}
for _, n in ipairs(notes) do
    table.insert(events, { frame = n[2], data = { NOTE_ON, n[1], VELOCITY } })
    table.insert(events, { frame = n[3], data = { NOTE_OFF, n[1], 0 } })
end
for i, e in ipairs(events) do e.order = i end
table.sort(events, function(a, b)
    if a.frame ~= b.frame then return a.frame < b.frame end
    return a.order < b.order
end)

function dsp_ioconfig()
    return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } }
end

-- Emits the events that fall into this cycle. midiout times count from 1 for the cycle's first
-- frame. Outside a rolling transport the playhead does not move, so nothing is played then.
function dsp_run(_, _, n_samples)
    if not Session:transport_rolling() then return end
    local cycle_start = Session:transport_sample()
    for _, e in ipairs(events) do
        local offset = e.frame - cycle_start
        if offset >= 0 and offset < n_samples then
            midiout[#midiout + 1] = { time = offset + 1, data = e.data }
        end
    end
end
