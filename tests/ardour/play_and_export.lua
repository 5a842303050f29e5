-- Builds a session with one MIDI track playing Quelbor, in the plug-in format given (LXVST for the
-- VST 2.4 module, LV2 and VST3 for the bundles), fed by the "Quelbor Test Notes" DSP script, and exports the
-- master bus with Ardour's own exporter. Prints what Ardour's plug-in list says of Quelbor.
-- Usage: ardour7-lua play_and_export.lua <session folder> <export folder> <export preset id>
--            LXVST|LV2|VST3
local session_folder, export_folder, export_preset, format = arg[1], arg[2], arg[3], arg[4]
-- Each line is written at once: Ardour may crash closing the session, losing what a buffer holds.
io.stdout:setvbuf("line")
local rate = 44100 -- Quelbor's pitch is computed for this rate, so the notes sound as written
local seconds = 6

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
assert(backend, "Ardour has no Dummy backend")
backend:set_device_name("Silence")

Session = create_session(session_folder, "quelbor", rate)
assert(Session, "cannot create a session")
assert(Session:nominal_sample_rate() == rate, "the session does not run at 44100 Hz")
print(string.format("block size: %d", Session:get_block_size()))

local plugin_type = assert(ARDOUR.PluginType[format], "unknown plug-in format " .. tostring(format))
local quelbor = ARDOUR.LuaAPI.new_plugin_info("Quelbor", plugin_type)
assert(not quelbor:isnil(), "Ardour does not list Quelbor as a " .. format .. " plug-in")
local midi, audio = ARDOUR.DataType("midi"), ARDOUR.DataType("audio")
print(string.format("listed: name=%s unique_id=%s category=%s is_instrument=%s"
    .. " midi_inputs=%d audio_inputs=%d audio_outputs=%d", quelbor.name, quelbor.unique_id,
    quelbor.category, tostring(quelbor:is_instrument()), quelbor.n_inputs:n_midi(),
    quelbor.n_inputs:n_audio(), quelbor.n_outputs:n_audio()))

local midi_in = ARDOUR.ChanCount(midi, 1)
local stereo_out = ARDOUR.ChanCount(audio, 2)
local tracks = Session:new_midi_track(midi_in, stereo_out, true, quelbor, nil, nil, 1, "Synth",
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false)
assert(tracks:size() == 1, "cannot create a MIDI track with Quelbor")
local track = tracks:front()

-- Processor index 0 is ahead of the instrument, so the script's notes reach Quelbor.
local notes = ARDOUR.LuaAPI.new_luaproc(Session, "Quelbor Test Notes")
assert(not notes:isnil(), "cannot load the Quelbor Test Notes script")
assert(track:add_processor_by_index(notes, 0, nil, true) == 0, "cannot insert the notes")

-- Nothing needs to listen to the master bus: the exporter reads it itself. Disconnected, no
-- playback latency of the backend enters Ardour's latency compensation, so the playhead that
-- times the notes is the frame they are exported at.
Session:master_out():output():disconnect_all(nil)

local export = Session:simple_export()
assert(export:set_preset(export_preset), "unknown export preset " .. export_preset)
export:set_folder(export_folder)
export:set_name("quelbor")
export:set_range(0, seconds * rate)
assert(export:run_export(), "the export failed")
print("exported")
close_session()
