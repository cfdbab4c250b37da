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

return { say = say, stop = stop }
