#pragma once

#include "cleanup/CleanupSettings.h"

#include <cstdint>
#include <memory>

// The clean-up of the detector's notes as they stream: it takes the detector's frames one by
// one (its decisions and levels every 10 ms) and gives out frames of cleaned note states a
// fixed number of frames later, the look-ahead. In between it can still drop a note (a ghost on
// a harmonic of a lower note, a flicker shorter than the minimum length), split one (a key
// struck again while it still sounded), move its onset back to where the note started (the
// detector decides late, low notes most) and give it a velocity from its level.
//
// Output frame o describes the audio of input frame o: a note's onset lies in the frame it
// starts in. A new output frame comes with every input frame once `lookAhead` frames have been
// taken in; flushOne() gives the rest when the input stops. With look-ahead 0 each frame goes
// out at once and the rules work with what they know: a note goes out once its first frames
// confirm it, and the rules that need the future judge with what is known so far.
//
// prepare() allocates; everything else runs on the audio thread: no allocation, no waiting, no
// I/O. One thread at a time.
class StreamingCleanup {
public:
    // The longest look-ahead, in frames.
    static constexpr int kMaxLookAhead = 25;

    // For a bank of `notes` notes from MIDI key `firstKey`, frames of `frameLength` samples at
    // `sampleRate`; `latency` holds the detector's decision latency of each note in samples.
    // Forgets everything.
    void prepare(int notes, int firstKey, int frameLength, int sampleRate,
        const std::int32_t* latency);
    // The rules' settings and the look-ahead (held to 0..kMaxLookAhead). A change that alters
    // what is pending needs reset() (or a flush) first; the effect flushes before it changes.
    void configure(const CleanupSettings& settings, int lookAhead) noexcept;
    int lookAhead() const noexcept { return lookAheadFrames; }
    const CleanupSettings& settingsInForce() const noexcept { return settings; }

    // Forgets the notes and levels heard so far; the next frame is frame 0 again.
    void reset() noexcept;

    // One frame of the detector: which notes it decided sound, their levels after unmixing
    // (intensities) and the resonators' energies, `notes` values each. True when an output
    // frame is ready (see states() and velocities()).
    bool push(const bool* sounding, const float* intensity, const float* energy) noexcept;
    // After the last frame: the next output frame still pending. False when there is none.
    bool flushOne() noexcept;
    // Output frames taken in but not yet given out.
    int pendingFrames() const noexcept;

    // The latest output frame: which notes sound, and for the notes that start in it their
    // velocity (1..127, from the level at the onset; 0 with the velocity rule off).
    const bool* states() const noexcept { return outState.get(); }
    const unsigned char* velocities() const noexcept { return outVelocity.get(); }
    // For the notes that start in the latest output frame, how many samples before it they
    // began (the early start; 0 for the other notes and with the rule off).
    const std::int32_t* advances() const noexcept { return outAdvance.get(); }
    // The levels of the input frame the latest output frame describes.
    const float* intensities() const noexcept;
    const float* energies() const noexcept;

    // The velocity (1..127) of a note whose resonators (its key and the two beside it) hold
    // `energy` at the onset: 127 at kReferenceDb, one `rangeDb` below it 1.
    static int velocityOf(float energy, double rangeDb) noexcept;
    // The energy in dB that gets velocity 127: a steady tone 6 dB under full scale (a
    // full-scale sine measures about 6 dB, one 20 dB quieter 20 dB less).
    static constexpr double kReferenceDb = 0.0;

private:
    static constexpr std::int64_t kOpen = INT64_MAX;
    static constexpr int kNotesPerKey = 16;
    // Frames of levels kept behind the output frame: the rules look this far back.
    static constexpr int kHistory = 40;
    // Frames after the detector's decision over which a note's level (for the ghost rule) and
    // its energy (for its velocity) are taken: the level peaks soon after the decision, a
    // narrow resonator takes up to 300 ms to fill. Frames before the decision count too.
    static constexpr std::int64_t kLevelFrames = 4;
    static constexpr std::int64_t kEnergyFrames = 30;
    static constexpr std::int64_t kBeforeDecision = 2;

    enum class Fate : unsigned char { pending, emitted, tooShort, ghost, unstruck };
    struct Note {
        std::int64_t begin = 0; // output frame of the onset
        std::int64_t rawStart = 0; // input frame the detector decided it (or the re-attack)
        std::int64_t decided = 0; // input frame this note was found in
        std::int64_t end = kOpen; // output frame after its last (kOpen while it sounds)
        // Its level and energy at the onset, once every frame they are taken from has come
        // (negative until then): the frames may be gone from the history when they are read.
        float level = -1.0f;
        float energy = -1.0f;
        Fate fate = Fate::pending;
        bool struck = false; // split off where the key was seen struck again
    };
    struct Key {
        bool rawOn = false;
        std::int64_t lag = 0; // frames the level rose before the detector's decision
        std::int64_t nextDip = 0; // first frame the re-attack rule may take as a dip
        int first = 0; // ring of notes, oldest first
        int count = 0;
        int active = -1; // the emitted note that sounds in the output, or -1
        std::int64_t lastOff = -1; // output frame in which its latest emitted note ended
    };

    Note& note(int key, int i) noexcept;
    const Note& note(int key, int i) const noexcept;
    Note* newest(int key) noexcept;
    Note* addNote(int key) noexcept;
    float intensityAt(std::int64_t frame, int key) const noexcept;
    float energyAt(std::int64_t frame, int key) const noexcept;
    bool kept(std::int64_t frame) const noexcept;

    void takeFrame(const bool* sounding) noexcept;
    void startNote(int key) noexcept;
    void endNote(int key) noexcept;
    void findReattack(int key) noexcept;
    void findRestrike(int key) noexcept;
    float keyAndNeighbours(std::int64_t frame, int key) const noexcept;
    void emitFrame(std::int64_t output) noexcept;
    bool mayStart(const Note& n) const noexcept;
    bool isGhost(int key, const Note& n) const noexcept;
    bool confirmed(const Note& n) const noexcept;
    bool isEarlyGhost(int key, const Note& n) const noexcept;
    bool lacksStrike(int key, const Note& n) const noexcept;
    float onsetLevel(int key, const Note& n) const noexcept;
    double riseDb(int key, std::int64_t decided) const noexcept;
    bool hasOwnAttack(int key, const Note& upper, int lowKey, const Note& lower) const noexcept;
    bool struckOver(int key, int lowKey, std::int64_t decided) const noexcept;
    float onsetEnergy(int key, const Note& n) const noexcept;
    std::int32_t earlyStart(int key, const Note& n, std::int64_t output) const noexcept;
    void settleLevels(int key) noexcept;
    void forgetOldNotes(int key) noexcept;

    int notes = 0;
    int firstKey = 0;
    int frameLength = 1;
    int sampleRate = 1;
    int historyFrames = 0;
    CleanupSettings settings;
    int lookAheadFrames = 0;
    // Derived from the settings, in frames.
    std::int64_t minLength = 0;
    std::int64_t confirmFrames = 0;
    double reattackFactor = 0.0;
    double weakRatio = 0.0;
    double containedRatio = 0.0;
    double earlyGhostRatio = 0.0;
    std::int64_t earlyStartLimit = 0;

    std::int64_t inputFrame = -1; // the latest frame taken in
    std::int64_t outputFrame = -1; // the latest frame given out

    std::unique_ptr<std::int64_t[]> latencyFrames; // per note: the detector's latency
    std::unique_ptr<std::int64_t[]> onsetDelay; // per note: latency plus the onset correction
    std::unique_ptr<Key[]> keys;
    std::unique_ptr<Note[]> noteRing; // kNotesPerKey per key
    std::unique_ptr<float[]> intensityRing; // historyFrames frames of `notes` values
    std::unique_ptr<float[]> energyRing;
    std::unique_ptr<bool[]> outState;
    std::unique_ptr<unsigned char[]> outVelocity;
    std::unique_ptr<std::int32_t[]> outAdvance;
};
