-- Run by ardour7-lua: plays a phrase through the TAVI plug-in in an Ardour session and keeps
-- what the track received. Lines for the calling script start with "TAVI ".
--
-- arg[1] the plug-in: the VST 2 .so (absolute path, as Ardour's scanner indexed it) or, with
--        arg[9] "lv2", the LV2 plug-in's URI (found on $LV2_PATH)
-- arg[2] a new, empty work folder
-- arg[3] the phrase: raw mono 32-bit float samples at the session rate
-- arg[4] session rate   arg[5] samples per process cycle
-- arg[6] backend: "dummy" (None (Dummy)) or "jack" (the server $JACK_DEFAULT_SERVER)
-- arg[7] with jack: the JACK MIDI port to connect the track's MIDI output to
-- arg[8] with dummy: the backend's speed ("Normal Speed", "Double Speed", ...)
-- arg[9] the plug-in format: "vst" (default) or "lv2"
-- arg[10] parameters to set before the roll, "n=value,..." (Ardour's parameter numbers and
--         values: VST 2 host values; LV2 user values), or ""
-- arg[11] the latency in samples the settings ask for; the script waits until Ardour's route
--         reports it (and reports what it found), or "" not to wait
--
-- Writes events.tsv (timeline position, status, data 1, data 2 of every MIDI event the track
-- received while rolling) and output.f32 (the audio after the plug-in). The last line is
-- "TAVI DONE" or "TAVI FAILED <reason>".

local plugin_path, work, phrase_path = arg[1], arg[2], arg[3]
local rate = math.tointeger (tonumber (arg[4]))
local block = math.tointeger (tonumber (arg[5]))
local backend, midi_port, speed = arg[6], arg[7] or "", arg[8] or "Normal Speed"
local lv2 = arg[9] == "lv2"
local settings, wanted_latency = arg[10] or "", tonumber (arg[11] or "")
local kind = lv2 and ARDOUR.PluginType.LV2 or ARDOUR.PluginType.LXVST

local scripts = debug.getinfo (1, "S").source:match ("^@(.*)/[^/]*$")
local report = dofile (scripts .. "/report.lua")
local say, stop = report.say, report.stop

-- The engine.
if backend == "jack" then
	if AudioEngine:set_backend ("JACK", "tavi-test", ""):isnil () then
		return stop ("no JACK backend")
	end
else
	local engine = AudioEngine:set_backend ("None (Dummy)", "", "")
	if engine:isnil () then return stop ("no None (Dummy) backend") end
	engine:set_device_name ("Silence")
	engine:set_driver (speed)
	engine:set_buffer_size (block)
end
if not create_session (work .. "/session", "phrase", rate) then
	return stop ("cannot create the session")
end
say ("SESSION rate=%d block=%d backend=%s", Session:nominal_sample_rate (), Session:get_block_size (),
	AudioEngine:current_backend_name ())

-- The plug-in as Ardour indexed it.
local info = nil
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
	if p.type == kind and (lv2 and p.unique_id or p.path) == plugin_path then info = p end
end
if not info then return stop ("the plug-in is not in Ardour's index") end
say ("PLUGIN name=%s vendor=%s midi_in=%d midi_out=%d instrument=%s", info.name, info.creator,
	info.n_inputs:n_midi (), info.n_outputs:n_midi (), tostring (info:is_instrument ()))

-- A mono track: feed -> TAVI -> listen.
local track = nil
for t in Session:new_audio_track (1, 1, nil, 1, "TAVI", ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, false, false):iter () do
	track = t
end
if not track then return stop ("cannot create a track") end
if midi_port ~= "" then
	-- Ardour changes a route's ports only without strict I/O.
	track:set_strict_io (false)
	if track:output ():add_port ("", nil, ARDOUR.DataType ("midi")) ~= 0 then
		return stop ("cannot add a MIDI output to the track")
	end
	local port = track:output ():midi (0)
	if port:isnil () then return stop ("the track has no MIDI output") end
	say ("MIDI OUTPUT %s -> %s (%d)", port:name (), midi_port, track:output ():connect (port, midi_port, nil))
end
local feed = ARDOUR.LuaAPI.new_luaproc (Session, "TAVI Test Feed")
local tavi = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, kind, "")
local listen = ARDOUR.LuaAPI.new_luaproc (Session, "TAVI Test Listen")
if feed:isnil () or listen:isnil () then return stop ("the test's DSP scripts are missing") end
if tavi:isnil () then return stop ("Ardour could not create the plug-in") end
for position, processor in ipairs ({ feed, tavi, listen }) do
	if track:add_processor_by_index (processor, position - 1, nil, true) ~= 0 then
		return stop ("cannot add processor " .. position)
	end
end
local insert = tavi:to_insert ()
say ("INSERT in: audio=%d midi=%d out: audio=%d midi=%d", insert:input_streams ():n_audio (),
	insert:input_streams ():n_midi (), insert:output_streams ():n_audio (), insert:output_streams ():n_midi ())

-- The settings, then the latency Ardour compensates once it has read the plug-in's report.
for item in string.gmatch (settings, "[^,]+") do
	local n, value = string.match (item, "^(%d+)=([-%d.]+)$")
	if not n then return stop ("bad setting " .. item) end
	if not ARDOUR.LuaAPI.set_processor_param (tavi, math.tointeger (tonumber (n)), tonumber (value)) then
		return stop ("cannot set parameter " .. n)
	end
end
if wanted_latency then
	local asked = os.time ()
	while track:signal_latency () ~= wanted_latency and os.time () - asked < 20 do
		sleep (0.05)
	end
end
say ("LATENCY plugin=%d route=%d", insert:signal_latency (), track:signal_latency ())

-- The phrase into the feed.
local file = io.open (phrase_path, "rb")
if not file then return stop ("cannot read " .. phrase_path) end
local bytes = file:read ("a")
file:close ()
local length = #bytes // 4
local samples = feed:to_insert ():plugin (0):to_luaproc ():shmem ()
local store = samples:to_float (4):array ()
for i = 1, length do
	store[i] = string.unpack ("<f", bytes, 4 * i - 3)
end
bytes = nil
samples:atomic_set_int (0, length)
say ("PHRASE samples=%d", length)

-- Roll from 0 over the phrase and half a second more, within a time limit.
Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
sleep (0.3)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
local started = os.time ()
local last = length + rate // 2
while Session:transport_sample () < last and os.time () - started < 20 + 2 * last // rate do
	sleep (0.05)
end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
sleep (0.3)
local reached = Session:transport_sample ()
say ("ROLLED to=%d seconds=%d xruns=%d", reached, os.time () - started, Session:get_xrun_count ())
if reached < length then return stop ("the transport did not reach the end of the phrase") end

-- What the listener kept.
local kept = listen:to_insert ():plugin (0):to_luaproc ():shmem ()
local events, audio, lost = kept:atomic_get_int (0), kept:atomic_get_int (1), kept:atomic_get_int (2)
local out = io.open (work .. "/events.tsv", "w")
for i = 0, events - 1 do
	local e = kept:to_int (8 + 4 * i):array ()
	out:write (string.format ("%d\t%d\t%d\t%d\n", e[1], e[2], e[3], e[4]))
end
out:close ()
local sound = kept:to_float (8 + 4 * 16384):array ()
out = io.open (work .. "/output.f32", "wb")
local chunk = {}
for i = 1, audio do
	chunk[#chunk + 1] = string.pack ("<f", sound[i])
	if #chunk == 8192 then out:write (table.concat (chunk)); chunk = {} end
end
out:write (table.concat (chunk))
out:close ()
say ("KEPT events=%d lost=%d audio=%d calls=%d", events, lost, audio, kept:atomic_get_int (3))
return stop (nil)
