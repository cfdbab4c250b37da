-- Run by ardour7-lua: the LV2 plug-in records a take in an Ardour session, which is then saved
-- and closed, as a user records, saves and quits. Lines for the calling script start with
-- "TAVI ".
--
-- arg[1] "new": make the session, a mono track "TAVI" (feed -> the plug-in) with the plug-in's
--        File Out switched on; "reopen": open the session saved before
-- arg[2] the session folder (its name is the folder's last part)
-- arg[3] what the track plays: raw mono 32-bit float samples at 48 kHz
-- arg[4] a file the script makes before it plays: the take must be newer
--
-- The script rolls over the input and a little more, then waits (within a time limit) until
-- the plug-in has written a take, a .mid file newer than arg[4], inside the session folder or
-- the home folder (after 3 s of silence the plug-in writes what it recorded; the calling script
-- judges where). Then it saves the session and closes it. The last line is "TAVI DONE" or
-- "TAVI FAILED <reason>".

local mode, folder, input_path, marker = arg[1], arg[2], arg[3], arg[4]
local name = folder:match ("([^/]+)/*$")
local rate, block = 48000, 1024
-- Ardour numbers an LV2 plug-in's parameters by its control inputs: File Out Enabled is the
-- 93rd (the 84 equalizer coefficients come before it).
local FILE_OUT = 92

local scripts = debug.getinfo (1, "S").source:match ("^@(.*)/[^/]*$")
local report = dofile (scripts .. "/report.lua")
local say, stop = report.say, report.stop

if not report.dummy_engine (block, "5x Speed") then return stop ("no None (Dummy) backend") end

local track, feed
if mode == "new" then
	if not create_session (folder, name, rate) then return stop ("cannot create the session") end
	local info = nil
	for p in ARDOUR.LuaAPI.list_plugins ():iter () do
		if p.type == ARDOUR.PluginType.LV2 and p.unique_id == "urn:kelmoran:tavi" then info = p end
	end
	if not info then return stop ("the LV2 plug-in is not in Ardour's list") end
	for t in Session:new_audio_track (1, 1, nil, 1, "TAVI", ARDOUR.PresentationInfo.max_order,
			ARDOUR.TrackMode.Normal, false, false):iter () do
		track = t
	end
	if not track then return stop ("cannot create a track") end
	feed = ARDOUR.LuaAPI.new_luaproc (Session, "TAVI Test Feed")
	local tavi = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, ARDOUR.PluginType.LV2, "")
	if feed:isnil () then return stop ("the test's feed script is missing") end
	if tavi:isnil () then return stop ("Ardour could not create the plug-in") end
	for position, processor in ipairs ({ feed, tavi }) do
		if track:add_processor_by_index (processor, position - 1, nil, true) ~= 0 then
			return stop ("cannot add processor " .. position)
		end
	end
	if not ARDOUR.LuaAPI.set_processor_param (tavi, FILE_OUT, 1) then
		return stop ("cannot switch File Out on")
	end
elseif mode == "reopen" then
	if not load_session (folder, name) then return stop ("cannot open the session") end
	track = Session:route_by_name ("TAVI"):to_track ()
	if track:isnil () then return stop ("the session has no track TAVI") end
	feed = track:nth_plugin (0)
	local tavi = track:nth_plugin (1)
	if feed:isnil () or tavi:isnil () then return stop ("the track lost its processors") end
	say ("REOPENED %s with %s", name, tavi:display_name ())
else
	return stop ("unknown mode " .. tostring (mode))
end

-- The input into the feed.
local file = io.open (input_path, "rb")
if not file then return stop ("cannot read " .. input_path) end
local bytes = file:read ("a")
file:close ()
local length = #bytes // 4
local store = feed:to_insert ():plugin (0):to_luaproc ():shmem ()
local samples = store:to_float (4):array ()
for i = 1, length do
	samples[i] = string.unpack ("<f", bytes, 4 * i - 3)
end
store:atomic_set_int (0, length)

-- Roll over it, within a time limit.
io.open (marker, "w"):close ()
Session:request_locate (0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
local started = os.time ()
while Session:transport_sample () < length + rate // 2 and os.time () - started < 60 do
	sleep (0.05)
end
Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
say ("ROLLED to=%d seconds=%d", Session:transport_sample (), os.time () - started)

-- The take, once the plug-in has heard 3 s of silence.
local function newest_take ()
	local find = io.popen (string.format ("find '%s' '%s' -type f -name '*.mid' -newer '%s'", folder,
		os.getenv ("HOME"), marker))
	local found = find:read ("l")
	find:close ()
	return found
end
local take = nil
local waited = os.time ()
while not take and os.time () - waited < 60 do
	sleep (0.1)
	take = newest_take ()
end
if not take then return stop ("the plug-in wrote no take") end
say ("TAKE %s", take)

if Session:save_state ("", false, false, false, false, false) ~= 0 then
	return stop ("cannot save the session")
end
say ("SAVED %s", name)
return stop (nil)
