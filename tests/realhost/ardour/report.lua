-- What the Ardour scripts tell the calling shell script: lines that start with "TAVI ", the
-- last of them DONE or FAILED with the reason. Loaded with dofile; returns say and stop.

local function say (...)
	io.stdout:write ("TAVI " .. string.format (...) .. "\n")
	io.stdout:flush ()
end

local function stop (reason)
	if Session then Session:close () end
	if reason then say ("FAILED %s", reason) else say ("DONE") end
	quit ()
end

-- Starts Ardour's "None (Dummy)" backend playing silence in blocks of `block` samples, at
-- `speed` ("5x Speed" and the like) when given; false when Ardour has no such backend.
local function dummy_engine (block, speed)
	local engine = AudioEngine:set_backend ("None (Dummy)", "", "")
	if engine:isnil () then return false end
	engine:set_device_name ("Silence")
	if speed then engine:set_driver (speed) end
	engine:set_buffer_size (block)
	return true
end

return { say = say, stop = stop, dummy_engine = dummy_engine }
