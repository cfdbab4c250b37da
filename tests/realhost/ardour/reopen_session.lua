-- Run by ardour7-lua: opens a saved session on the None (Dummy) backend, lets the engine run its
-- plug-ins for a moment and saves it again. Lines for the calling script start with "TAVI ".
-- arg[1] the session folder   arg[2] the session's name

local folder, name = arg[1], arg[2]

local scripts = debug.getinfo (1, "S").source:match ("^@(.*)/[^/]*$")
local report = dofile (scripts .. "/report.lua")
local say, stop = report.say, report.stop

if not report.dummy_engine (1024) then return stop ("no None (Dummy) backend") end
if not load_session (folder, name) then return stop ("cannot open the session") end
sleep (1)
Session:save_state ("", false, false, false, false, false)
say ("REOPENED %s", name)
return stop (nil)
