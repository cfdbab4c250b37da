#pragma once

#include "cleanup/CleanupSettings.h"
#include "editor/LevelPicture.h"
#include "host/AudioFile.h"
#include "host/EventNotes.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The whole path from an audio file to notes: decode the file, stream it through a VST 2
// plug-in as a host does during playback, and pair the MIDI events the plug-in sends into
// notes dated to the sample. Parameters are set from text through the plug-in's own
// string2parameter, as a host's text entry does. Used by "tavi convert" and its benchmark.
struct AudioToMidiSettings {
    std::string pluginPath; // the plug-in's shared object
    int blockSize = 512; // samples per processReplacing call
    // Parameter index and host value, set as a host's control sets them, before streaming.
    std::vector<std::pair<int, float>> parameterValues;
    // Parameter index and text, applied in order after the values, before streaming.
    std::vector<std::pair<int, std::string>> parameters;
    // Called now and then with the samples streamed so far and the total.
    std::function<void(std::int64_t done, std::int64_t total)> progress;
    // When not empty: the plug-in's own recording is switched on and written here when the
    // plug-in is suspended (see PluginRecording).
    std::string recordPath;
    // When not empty: the plug-in plays the notes live on this MIDI device (NAME or NUMBER,
    // see PluginDeviceOutput) while the file streams; `realtime` paces the streaming.
    std::string midiDevice;
    bool realtime = false;
    // Every input block the plug-in would hear is multiplied by this first (applyInputGain).
    float inputGain = 1.0f;
    // When set: the input's first samples, already decoded (see normalizingGain); the file is
    // read from where they end.
    std::shared_ptr<const DecodedStart> decodedStart;
    // When not empty: the plug-in's levels for the whole file are drawn into this PNG (see
    // PluginLevelPicture), one column per 50 ms, or per 10 ms frame with pictureFrames.
    std::string picturePath;
    bool pictureFrames = false;
    // When set: our plug-in's live clean-up is switched on or off, with this look-ahead and these
    // rules (other plug-ins are left as they are).
    struct LiveCleanup {
        bool on = true;
        double lookAheadMs = 0.0;
        CleanupSettings rules;
        // The velocities span the plug-in's whole scale (its velocity parameter at 127), for
        // the host to bring the loudest where it wants.
        bool fullVelocityScale = true;
    };
    std::optional<LiveCleanup> cleanup;
    // The events dated as a playing host gets them, inside the block that delivers them (a note
    // the plug-in decides late comes late), instead of their exact dates.
    bool hostDates = false;
};

struct AudioToMidiResult {
    std::vector<EventNote> notes;
    int sampleRate = 0;
    std::int64_t samples = 0; // samples streamed: the length of the material
    std::string pluginName;
    bool recordingWritten = false; // the plug-in wrote recordPath
    // Why the plug-in's recording is missing although it heard notes; empty otherwise. The
    // notes are still answered, so that the other outputs can be written.
    std::string recordingFailure;
    // With picturePath: the levels heard, to be written once the notes are safe.
    std::optional<LevelPicture> picture;
};

// The lowest sample rate of a recording that can be converted.
constexpr int kLowestSampleRate = 4000;

// Throws HostError for unreadable input, a sample rate below kLowestSampleRate or a plug-in that
// cannot be loaded, and UsageError for a parameter text the plug-in refuses. A recording the
// plug-in did not write is told in the result (recordingFailure), not thrown.
AudioToMidiResult convertAudioToNotes(const std::string& inputPath, const AudioToMidiSettings& s);

// Writes the notes as a Standard MIDI File (one track, tempo 120, the copyright notice of our
// recordings). The file is replaced only once it is complete; nothing is left behind on
// failure (HostError naming the file).
void writeNotesMidiFile(const std::string& path, const AudioToMidiResult& result);

// One line per note: onset and offset in seconds, MIDI key, velocity, channel.
void writeNotesCsv(std::FILE* out, const AudioToMidiResult& result);
