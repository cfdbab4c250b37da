ardour {
	["type"]    = "dsp",
	name        = "TAVI Test Listen",
	category    = "Utility",
	license     = "GPLv2",
	author      = "TAVI project tests",
	description = [[Passes audio and MIDI through and, while the transport rolls, keeps what reaches it: the audio of the first channel and every MIDI event, both by timeline position, in shared memory for the session script.]]
}

-- Shared memory, 32-bit words:
--   [0] events kept   [1] audio samples kept (highest position + 1)   [2] events lost
--   [3] process calls while rolling
--   [EVENTS + 4 * i ...] event i: timeline position, status, data 1, data 2
--   [AUDIO + p] audio sample at timeline position p (float)
local HEADER = 8
local MAX_EVENTS = 16384
local EVENTS = HEADER
local AUDIO = EVENTS + 4 * MAX_EVENTS
local SECONDS = 60
local audio_room = 0

function dsp_ioconfig ()
	return { { audio_in = 1, audio_out = 1, midi_in = 1, midi_out = 1 } }
end

local outs = nil

function dsp_init (rate)
	audio_room = SECONDS * rate
	self:shmem ():allocate (AUDIO + audio_room)
	self:shmem ():clear ()
end

function dsp_configure (ins, configured_outs)
	outs = configured_outs
end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, outs, in_map, out_map, n_samples, offset)
	if not Session:transport_rolling () then return end
	local shm = self:shmem ()
	local at = Session:transport_sample ()
	shm:atomic_set_int (3, shm:atomic_get_int (3) + 1)

	local audio = in_map:get (ARDOUR.DataType ("audio"), 0)
	local p = at + offset
	if audio ~= ARDOUR.ChanMapping.Invalid and p >= 0 and p < audio_room then
		local count = math.min (n_samples, audio_room - p)
		ARDOUR.DSP.copy_vector (shm:to_float (AUDIO + p), bufs:get_audio (audio):data (offset), count)
		if p + count > shm:atomic_get_int (1) then shm:atomic_set_int (1, p + count) end
	end

	local midi = in_map:get (ARDOUR.DataType ("midi"), 0)
	if midi == ARDOUR.ChanMapping.Invalid then return end
	local kept = shm:atomic_get_int (0)
	for _, event in pairs (bufs:get_midi (midi):table ()) do
		if kept < MAX_EVENTS then
			local bytes = event:buffer ():array ()
			local size = event:size ()
			local record = shm:to_int (EVENTS + 4 * kept):array ()
			record[1] = at + event:time ()
			record[2] = size > 0 and bytes[1] or 0
			record[3] = size > 1 and bytes[2] or 0
			record[4] = size > 2 and bytes[3] or 0
			kept = kept + 1
		else
			shm:atomic_set_int (2, shm:atomic_get_int (2) + 1)
		end
	end
	shm:atomic_set_int (0, kept)
end
