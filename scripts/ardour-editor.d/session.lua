-- Run by ardour7-lua: a session with one mono audio track "EDITORTEST" that carries the plug-in,
-- its input connected to the dummy backend's first capture port (a sine wave in the GUI run).
-- arg[1] the plug-in's .so (as scanned)   arg[2] the session folder (new)   arg[3] its name
local so_path, folder, name = arg[1], arg[2], arg[3]
local function say(...) io.stdout:write("AE " .. string.format(...) .. "\n"); io.stdout:flush() end
local function fail(why) say("RESULT FAIL %s", why); if Session then Session:close() end; quit() end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if backend:isnil() then return fail("no dummy backend") end
backend:set_device_name("Sine Wave")
backend:set_driver("Normal Speed")
backend:set_buffer_size(1024)
if not create_session(folder, name, 48000) then return fail("cannot create the session") end

local info = nil
for p in ARDOUR.LuaAPI.list_plugins():iter() do
	if p.type == ARDOUR.PluginType.LXVST and p.path == so_path then info = p; break end
end
if not info then return fail("the plug-in is not in Ardour's index: " .. so_path) end

local tracks = Session:new_audio_track(1, 1, nil, 1, "EDITORTEST",
	ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false)
local track = nil
for t in tracks:iter() do track = t end
if not track then return fail("cannot create the track") end
local plugin = ARDOUR.LuaAPI.new_plugin(Session, info.unique_id, ARDOUR.PluginType.LXVST, "")
if plugin:isnil() then return fail("cannot make the plug-in") end
if track:add_processor_by_index(plugin, 0, nil, true) ~= 0 then return fail("cannot add the plug-in") end
track:input():audio(0):connect("system:capture_1")

say("ROUTE %s", track:to_stateful():id():to_s())
say("PROCESSOR %s", plugin:to_stateful():id():to_s())
Session:save_state("", false, false, false, false, false)
Session:close()
say("RESULT OK")
quit()
