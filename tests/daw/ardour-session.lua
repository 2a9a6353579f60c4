-- An Ardour session, run by ardour7-lua on the None (Dummy) backend: a MIDI
-- track "Played" with Trevanta on it takes held chords and a melody from the
-- virtual keyboard port as a recorded region; then that region plays through
-- Trevanta while a second MIDI track "Voiced" records what Trevanta sends.
-- The session is saved, closed and opened again to show the plug-in's state
-- restored. Environment: TREVANTA_FORMAT (VST3 or LV2), TREVANTA_PLUGIN (the
-- name or URI Ardour knows the plug-in by), SESSION_DIR.
local format = os.getenv ("TREVANTA_FORMAT")
local pluginId = os.getenv ("TREVANTA_PLUGIN")
local sessionDir = os.getenv ("SESSION_DIR")
local midi = ARDOUR.DataType ("midi")
-- The style, an automatable parameter, set to the fourth of its twelve choices
-- where Ardour lists it among the plug-in's controls.
local styleChoice, styleChoices = 3, 12

local function fail (what)
	print ("FAILED: " .. what)
	close_session ()
	os.exit (1)
end

local function wait (seconds) ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000)) end

local function midiTrack (name)
	local list = Session:new_midi_track (ARDOUR.ChanCount (midi, 1), ARDOUR.ChanCount (midi, 1), false,
		ARDOUR.PluginInfo (), nil, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false)
	return list:front ()
end

local function findTrevanta (route)
	for i = 0, 16 do
		local p = route:nth_plugin (i)
		if p:isnil () then return nil end
		if p:display_name () == "Trevanta" then return p end
	end
end

local function roll (seconds)
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	wait (seconds)
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	wait (1)
end

local function arm (track, on)
	track:rec_enable_control ():set_value (on and 1 or 0, PBD.GroupControlDisposition.NoGroup)
end

-- The script connects every port itself. Ardour's own automatic connection,
-- run when a plug-in changes a track's outputs, can wait for ever on its
-- connecting thread.
ARDOUR.config ():set_input_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)
ARDOUR.config ():set_output_auto_connect (ARDOUR.AutoConnectOption.ManualConnect)
AudioEngine:set_backend ("None (Dummy)", "", "")
if AudioEngine:start (false) ~= 0 then print ("FAILED: the Dummy backend did not start") os.exit (1) end
create_session (sessionDir, "trevanta", 48000)

local kind = format == "LV2" and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.VST3
local plugin = ARDOUR.LuaAPI.new_plugin (Session, pluginId, kind, "")
if plugin:isnil () then fail ("Ardour cannot instantiate " .. format .. " " .. pluginId) end

local played = midiTrack ("Played")
local voiced = midiTrack ("Voiced")
if not played:add_processor_by_index (plugin, 0, nil, true) then fail ("Trevanta not added to the track") end

local p = plugin:to_plugininsert ():plugin (0)
local styleIndex, styleValue
local control = 0
for i = 0, p:parameter_count () - 1 do
	if p:parameter_is_input (i) then
		local _, d = p:get_parameter_descriptor (i, ARDOUR.ParameterDescriptor ())
		print (string.format ("control %d: %s (%g to %g)", control, d[2].label, d[2].lower, d[2].upper))
		if d[2].label == "Voicing Style" then
			styleIndex = control
			styleValue = d[2].lower + (d[2].upper - d[2].lower) * styleChoice / (styleChoices - 1)
		end
		control = control + 1
	end
end
if styleIndex then
	ARDOUR.LuaAPI.set_processor_param (plugin, styleIndex, styleValue)
	print ("style " .. styleChoice)
else
	print ("Ardour lists no Voicing Style control; the style stays at its default")
end

for _, io in ipairs ({ played:input (), played:output (), voiced:input (), voiced:output () }) do io:disconnect_all (nil) end
if played:output ():midi (0):isnil () then fail ("the track with Trevanta has no MIDI output") end
played:input ():connect (played:input ():midi (0), "x-virtual-keyboard", nil)
played:output ():connect (played:output ():midi (0), voiced:input ():midi (0):name (), nil)

local keyboard
local _, ports = Session:engine ():get_ports (midi, ARDOUR.PortList ())
for port in ports[2]:iter () do
	if port:name () == "x-virtual-keyboard" then keyboard = port:to_asyncmidiport () end
end
local parser = ARDOUR.RawMidiParser ()
local function send (bytes)
	for _, b in ipairs (bytes) do
		if parser:process_byte (b) then keyboard:write (parser:midi_buffer (), parser:buffer_size (), 0) end
	end
end

-- Held chords below the split, a melody above it, one beat at 120 bpm apart.
local beat = 0.5
local chords = { { 48, 52, 55 }, { 53, 57, 60 }, { 55, 59, 62 }, { 48, 52, 55 } }
local melody = { 72, 74, 76, 77, 79, 77, 76, 74, 72, 71, 72, 74, 76, 74, 72, 72 }
arm (played, true)
Session:maybe_enable_record (false)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
wait (0.5)
for bar, chord in ipairs (chords) do
	local on, off = {}, {}
	for _, n in ipairs (chord) do
		table.insert (on, 0x90) table.insert (on, n) table.insert (on, 100)
		table.insert (off, 0x80) table.insert (off, n) table.insert (off, 0)
	end
	send (on)
	for b = 1, 4 do
		local n = melody[(bar - 1) * 4 + b]
		send ({ 0x90, n, 90 })
		wait (beat / 2)
		send ({ 0x80, n, 0 })
		wait (beat / 2)
	end
	send (off)
end
wait (0.5)
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
wait (1)
arm (played, false)
Session:disable_record (false, false)

local take
for r in played:playlist ():region_list ():iter () do take = r end
if take == nil then fail ("no region recorded on Played") end
print ("played region " .. take:name () .. ": " .. take:length ():samples () .. " samples")

arm (voiced, true)
Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
wait (0.5)
Session:maybe_enable_record (false)
roll (take:length ():samples () / 48000 + 1)
arm (voiced, false)
Session:disable_record (false, false)

local recorded = 0
for _ in voiced:playlist ():region_list ():iter () do recorded = recorded + 1 end
if recorded == 0 then fail ("Voiced recorded nothing") end
print ("voiced regions " .. recorded)

Session:save_state ("", false, false, false, false, false)
close_session ()

load_session (sessionDir, "trevanta")
local reopened = findTrevanta (Session:route_by_name ("Played"))
if reopened == nil then print ("FAILED: Trevanta missing from the reopened session") os.exit (1) end
if styleIndex then
	local restored = ARDOUR.LuaAPI.get_processor_param (reopened, styleIndex)
	print ("style after reopening " .. restored)
	if math.abs (restored - styleValue) > 1e-3 then
		print ("FAILED: the reopened session lost the plug-in's style")
		close_session ()
		os.exit (1)
	end
end
close_session ()
print ("session done")
