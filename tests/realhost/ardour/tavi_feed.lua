ardour {
	["type"]    = "dsp",
	name        = "TAVI Test Feed",
	category    = "Utility",
	license     = "GPLv2",
	author      = "TAVI project tests",
	description = [[Plays the test phrase into the track while the transport rolls: the samples the session script stored in this processor's shared memory, by timeline position. Silence otherwise.]]
}

-- Shared memory, 32-bit words: [0] number of samples stored, [1..3] unused,
-- [4 + i] sample i of the phrase (float).
local FIRST = 4
local SECONDS = 60

function dsp_ioconfig ()
	return { { audio_in = 1, audio_out = 1 } }
end

function dsp_init (rate)
	self:shmem ():allocate (FIRST + SECONDS * rate)
	self:shmem ():clear ()
end

function dsp_run (ins, outs, n_samples)
	local out = outs[1]
	ARDOUR.DSP.memset (out, 0, n_samples)
	if not Session:transport_rolling () then return end
	local shm = self:shmem ()
	local stored = shm:atomic_get_int (0)
	local at = Session:transport_sample ()
	if at < 0 or at >= stored then return end
	local count = math.min (n_samples, stored - at)
	ARDOUR.DSP.copy_vector (out, shm:to_float (FIRST + at), count)
end
