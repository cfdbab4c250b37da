#include "host/ConvertCleanup.h"

#include "core/ParameterTable.h"
#include "host/AudioFile.h"
#include "host/AudioToMidi.h"
#include "host/CommandLine.h"
#include "host/HostError.h"
#include "host/InputGain.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// A decimal number in [minimum, maximum] that is the whole text, or "off" (0) where allowed.
double numberOption(const CommandLine& line, const std::string& option, double fallback,
    double minimum, double maximum, bool offAllowed)
{
    if (!line.has(option))
        return fallback;
    const std::string text = line.value(option);
    if (offAllowed && text == "off")
        return 0.0;
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno == ERANGE || !std::isfinite(number)
        || number < minimum || number > maximum) {
        char range[96];
        std::snprintf(range, sizeof range, "a number from %g to %g%s", minimum, maximum,
            offAllowed ? " or off" : "");
        throw UsageError("option --" + option + " needs " + range + ", not '" + text + "'");
    }
    return number;
}

} // namespace

const char* const kCleanupHelp
    = R"(Clean-up (the plug-in's own, as live in a DAW; on unless --raw; each rule but the
velocity range takes "off"):
  --raw                 write the plug-in's notes as its detector decides them: no clean-up,
                        and every note has the velocity of --velocity (default 100)
  --look-ahead MS       how far the clean-up may look ahead, 0 to 250 ms (default 250: a file
                        has no hurry; the plug-in in a DAW uses its Look-ahead parameter)
  --live                the notes as a DAW playing the plug-in gets them: events dated inside
                        the block that brings them (a note decided late comes late), the
                        plug-in's latency taken off as a DAW does, its own look-ahead (unless
                        --look-ahead), velocities and input level as they are
  --normalize DB        input level: bring the recording's loudest sample to DB dBFS (-40 to
                        0; raising it by 40 dB at most) before the plug-in hears it (also for
                        --record and --midi-device), so that --sensitivity counts from the
                        loudest sound of the recording; what the plug-in would hear as
                        silence stays silence (default -1)
  --reattack DB         re-attack: split a note where the level of its key dips and rises
                        again by DB within 40 ms, a new strike of the same key (default 6)
  --restrike DB         restrike: also split a note where, within 30 ms, the level of its key
                        climbs and that of both keys beside it climbs by DB, the transient of
                        a new strike of a key that still sounds (default 5)
  --ghosts DB           harmonic ghosts: drop a note 12, 19, 24, 28, 31, 34, 36, 38, 40 or 43
                        semitones above a note that sounds at its start (or starts up to
                        200 ms after it) unless it is more than DB louder than that note, or
                        DB + 6 when it lies within that note and is shorter (default 15)
  --own-attack DB       own attack: a note on a harmonic of a lower note escapes --ghosts
                        when it starts at least 80 ms after that note and the energy of its key
                        rises by DB more than that note's at its onset, while that note's rises
                        by less than 3 dB (a melody note struck over a held bass) (default 10)
  --min-length MS       minimum length: drop notes shorter than MS ms (default 160; lower it
                        for fast passages)
  --early-ghosts DB     early ghosts: a note that goes out before --min-length could confirm it
                        (a short look-ahead) is dropped when a key 12, 19, 24, ... semitones
                        below it has energy within DB of its own at its onset (default 6)
  --strike DB           strike: such a note is also dropped unless the energy of its key climbs
                        by DB from just before its onset (default 16)
  --onset-correction F  onset correction: move each onset by the shift measured for its
                        register, times F: the plug-in hears low notes late (about 88 ms
                        earlier at MIDI 36, 44 at 48, 22 at 54, under 12 ms from 65 up)
                        (default 1)
  --early-start MS      early start: a note the look-ahead was too short to send where it
                        started is dated back there, by at most MS, in the outputs that can
                        (this file, the plug-in's recording; a live host plays it when it
                        comes) (default 250)
  --max-velocity V      velocities follow the level of each note's key at its onset: the
                        loudest note of the file gets V, one --velocity-range quieter gets 1
                        (default 127); --velocity V instead gives every note the velocity V
  --velocity-range DB   the level range that --max-velocity spans down to velocity 1, 1 to
                        120 (default 40)
)";

const std::set<std::string>& cleanupValueOptions()
{
    static const std::set<std::string> names { "reattack", "restrike", "min-length", "ghosts",
        "own-attack", "early-ghosts", "strike", "onset-correction", "early-start", "max-velocity",
        "velocity-range", "normalize", "look-ahead" };
    return names;
}

const std::set<std::string>& cleanupFlagOptions()
{
    static const std::set<std::string> names { "raw", "live" };
    return names;
}

ConvertCleanup convertCleanupFrom(const CommandLine& line)
{
    ConvertCleanup cleanup;
    // As a DAW gets the notes: no offline extras, the plug-in's own look-ahead.
    cleanup.live = line.has("live");
    if (cleanup.live) {
        cleanup.normalize = false;
        cleanup.lookAheadMs = kDefaultLookAheadMs;
        if (line.has("normalize") || line.has("max-velocity"))
            throw UsageError("--live takes the notes as a DAW gets them: no --normalize or "
                             "--max-velocity");
    }
    if (line.has("raw")) {
        for (const std::string& option : cleanupValueOptions())
            if (line.has(option))
                throw UsageError("option --" + option + " is a clean-up option; --raw has none");
        cleanup.on = false;
        return cleanup;
    }
    if (line.has("velocity") && line.has("max-velocity"))
        throw UsageError("--velocity gives every note one velocity; --max-velocity scales them "
                         "from the audio: choose one");
    CleanupSettings& s = cleanup.rules;
    s.reattackDb = numberOption(line, "reattack", s.reattackDb, 0.5, 60, true);
    s.minLengthMs = numberOption(line, "min-length", s.minLengthMs, 1, 10000, true);
    s.ghosts = line.value("ghosts") != "off";
    s.ghostMarginDb = numberOption(line, "ghosts", s.ghostMarginDb, -60, 60, true);
    s.restrikeDb = numberOption(line, "restrike", s.restrikeDb, 0.5, 60, true);
    s.ownAttackDb = numberOption(line, "own-attack", s.ownAttackDb, 0.5, 60, true);
    s.earlyGhostDb = numberOption(line, "early-ghosts", s.earlyGhostDb, 0.5, 60, true);
    s.strikeDb = numberOption(line, "strike", s.strikeDb, 0.5, 60, true);
    s.onsetCorrection = numberOption(line, "onset-correction", s.onsetCorrection, 0, 4, true);
    s.earlyStartMs = numberOption(line, "early-start", s.earlyStartMs, 1, 1000, true);
    s.maxVelocity = static_cast<int>(line.integer("max-velocity", s.maxVelocity, 1, 127));
    s.velocityRangeDb = numberOption(line, "velocity-range", s.velocityRangeDb, 1, 120, false);
    cleanup.lookAheadMs
        = numberOption(line, "look-ahead", cleanup.lookAheadMs, 0, kMaxLookAheadMs, false);
    // --velocity V sets the plug-in's velocity, which every note then keeps.
    s.levelVelocities = !line.has("velocity");
    if (!cleanup.live) {
        cleanup.normalize = line.value("normalize") != "off";
        cleanup.peakDb = numberOption(line, "normalize", cleanup.peakDb, -40, 0, true);
    }
    return cleanup;
}

float normalizingGain(const std::string& path, double peakDb, DecodedStart* start, std::size_t keep)
{
    AudioFileReader reader(path);
    // The peak of the loudest channel (never below that of the channels' mean, which the
    // plug-in hears, so the gain cannot clip), from the file's header when it has it.
    double peak = reader.headerPeak();
    if (!(peak > 0.0)) {
        // Plain samples are read again faster than kept: only coded ones are kept.
        if (start && keep > 0 && reader.compressed()) {
            reader.trackPeak(true);
            // Decoded straight into memory that nothing else touches first; untouched pages
            // of a long file's allowance cost nothing.
            const std::int64_t frames = reader.frames();
            const std::size_t room
                = frames > 0 ? std::min<std::size_t>(keep, static_cast<std::size_t>(frames)) : keep;
            start->samples = std::make_unique_for_overwrite<float[]>(room);
            std::size_t kept = 0;
            int got = 0;
            while (kept < room
                && (got = reader.read(start->samples.get() + kept,
                        static_cast<int>(std::min<std::size_t>(room - kept, 65536))))
                    > 0)
                kept += static_cast<std::size_t>(got);
            start->count = kept;
        }
        peak = std::max(reader.peak(), reader.peakOfRest());
    }
    if (!(peak > 0.0) || !std::isfinite(peak))
        return 1.0f;
    // A recording of little but noise is not raised to a level where noise becomes notes.
    return static_cast<float>(std::min(std::pow(10.0, peakDb / 20.0) / peak, kMaxNormalizingGain));
}

namespace {

// The offline extra of the velocities: the loudest note of the file gets `maxVelocity`, the
// others keep their distance below it in the plug-in's velocity scale (velocities follow the
// level in dB), so that a note one velocity range below it gets 1.
void scaleToLoudest(std::vector<EventNote>& notes, int maxVelocity)
{
    int loudest = 1;
    for (const EventNote& n : notes)
        loudest = std::max<int>(loudest, n.velocity);
    for (EventNote& n : notes) {
        const double below = (loudest - n.velocity) / 126.0;
        const long v = std::lround(maxVelocity - below * (maxVelocity - 1));
        n.velocity = static_cast<std::uint8_t>(std::clamp<long>(v, 1, maxVelocity));
    }
}

} // namespace

AudioToMidiResult convertWithCleanup(
    const std::string& inputPath, AudioToMidiSettings settings, const ConvertCleanup& cleanup)
{
    CleanupSettings rules = cleanup.rules;
    // A recording brought to its peak needs no level of the plug-in's on top: it would raise
    // the noise of the quiet stretches.
    rules.steadyLevel = !cleanup.normalize;
    settings.cleanup = AudioToMidiSettings::LiveCleanup { cleanup.on, cleanup.lookAheadMs, rules,
        !cleanup.live };
    settings.hostDates = cleanup.live;
    if (!cleanup.on || cleanup.live)
        return convertAudioToNotes(inputPath, settings);
    if (cleanup.normalize) {
        auto start = std::make_shared<DecodedStart>();
        settings.inputGain = normalizingGain(inputPath, cleanup.peakDb, start.get(), kDecodedAhead);
        if (start->count > 0)
            settings.decodedStart = std::move(start);
    }
    AudioToMidiResult result = convertAudioToNotes(inputPath, settings);
    if (cleanup.rules.levelVelocities)
        scaleToLoudest(result.notes, cleanup.rules.maxVelocity);
    return result;
}
