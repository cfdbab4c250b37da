-- Run by ardour7-lua: makes a session with one mono audio track carrying the TAVI plug-in, on
-- the None (Dummy) backend, and saves it. Lines for the calling script start with "TAVI ".
-- arg[1] the plug-in (absolute path, as indexed)   arg[2] a new session folder
-- arg[3] the session's name   arg[4] the track's name

local plugin_path, folder, name, track_name = arg[1], arg[2], arg[3], arg[4]

local scripts = debug.getinfo (1, "S").source:match ("^@(.*)/[^/]*$")
local report = dofile (scripts .. "/report.lua")
local say, stop = report.say, report.stop

if not report.dummy_engine (1024) then return stop ("no None (Dummy) backend") end
if not create_session (folder, name, 48000) then return stop ("cannot create the session") end

local info = nil
for p in ARDOUR.LuaAPI.list_plugins ():iter () do
	if p.type == ARDOUR.PluginType.LXVST and p.path == plugin_path then info = p end
end
if not info then return stop ("the plug-in is not in Ardour's index") end

local track = nil
for t in Session:new_audio_track (1, 1, nil, 1, track_name, ARDOUR.PresentationInfo.max_order,
		ARDOUR.TrackMode.Normal, false, false):iter () do
	track = t
end
if not track then return stop ("cannot create a track") end
local tavi = ARDOUR.LuaAPI.new_plugin (Session, info.unique_id, ARDOUR.PluginType.LXVST, "")
if tavi:isnil () then return stop ("Ardour could not create the plug-in") end
if track:add_processor_by_index (tavi, 0, nil, true) ~= 0 then return stop ("cannot add the plug-in") end
-- Let the engine run the plug-in on the track for a moment, as a user's session does.
sleep (1)
say ("ROUTE %s", track:to_stateful ():id ():to_s ())
say ("PROCESSOR %s", tavi:to_stateful ():id ():to_s ())
Session:save_state ("", false, false, false, false, false)
return stop (nil)
