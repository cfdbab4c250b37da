#include "cleanup/StreamingCleanup.h"

#include "cleanup/NoteCleanup.h"

#include <algorithm>
#include <cmath>

namespace {

// A note that must go out before the minimum length could confirm it goes out once the
// detector has heard it for this many frames: most flickers are gone by then.
constexpr std::int64_t kConfirmFrames = 3;
// A note that lies within a lower note and is shorter must be louder still to stay: the detector
// holds a ghost as long as the tone that makes it.
constexpr double kWithinExtraDb = 6.0;

} // namespace

void StreamingCleanup::prepare(
    int noteCount, int lowestKey, int samplesPerFrame, int rate, const std::int32_t* latency)
{
    notes = std::max(noteCount, 0);
    firstKey = lowestKey;
    frameLength = std::max(samplesPerFrame, 1);
    sampleRate = std::max(rate, 1);
    historyFrames = kMaxLookAhead + kHistory + kEnergyFrames;
    const auto n = static_cast<std::size_t>(notes);
    latencyFrames.reset(new std::int64_t[n]());
    onsetDelay.reset(new std::int64_t[n]());
    for (std::size_t i = 0; i < n; ++i)
        latencyFrames[i] = latency ? std::llround(static_cast<double>(latency[i]) / frameLength) : 0;
    keys.reset(new Key[n]());
    noteRing.reset(new Note[n * kNotesPerKey]());
    intensityRing.reset(new float[n * static_cast<std::size_t>(historyFrames)]());
    energyRing.reset(new float[n * static_cast<std::size_t>(historyFrames)]());
    outState.reset(new bool[n]());
    outVelocity.reset(new unsigned char[n]());
    outAdvance.reset(new std::int32_t[n]());
    configure(settings, lookAheadFrames);
    reset();
}

void StreamingCleanup::configure(const CleanupSettings& newSettings, int lookAhead) noexcept
{
    settings = newSettings;
    lookAheadFrames = std::clamp(lookAhead, 0, kMaxLookAhead);
    const double samples = std::llround(std::max(settings.minLengthMs, 0.0) * 0.001 * sampleRate);
    minLength = static_cast<std::int64_t>(std::ceil(samples / frameLength));
    confirmFrames = std::min(minLength, kConfirmFrames);
    reattackFactor = settings.reattackDb > 0 ? std::pow(10.0, settings.reattackDb / 10.0) : 0.0;
    weakRatio = std::pow(10.0, settings.ghostMarginDb / 10.0);
    containedRatio = std::pow(10.0, (settings.ghostMarginDb + kWithinExtraDb) / 10.0);
    earlyGhostRatio
        = settings.earlyGhostDb > 0 ? std::pow(10.0, settings.earlyGhostDb / 10.0) : 0.0;
    earlyStartLimit
        = std::llround(std::max(settings.earlyStartMs, 0.0) * 0.001 * sampleRate / frameLength);
    for (int i = 0; i < notes; ++i) {
        const double shift = onsetShiftMs(firstKey + i) * settings.onsetCorrection;
        const double shiftFrames = shift * 0.001 * sampleRate / frameLength;
        onsetDelay[static_cast<std::size_t>(i)] = std::max<std::int64_t>(
            latencyFrames[static_cast<std::size_t>(i)] - std::llround(shiftFrames), 0);
    }
}

void StreamingCleanup::reset() noexcept
{
    inputFrame = outputFrame = -1;
    for (int k = 0; k < notes; ++k)
        keys[static_cast<std::size_t>(k)] = Key {};
    std::fill(outState.get(), outState.get() + notes, false);
    std::fill(outVelocity.get(), outVelocity.get() + notes, 0);
    std::fill(outAdvance.get(), outAdvance.get() + notes, 0);
}

int StreamingCleanup::pendingFrames() const noexcept
{
    return static_cast<int>(inputFrame - outputFrame);
}

// ---- levels kept -----------------------------------------------------------------------

bool StreamingCleanup::kept(std::int64_t frame) const noexcept
{
    return frame >= 0 && frame <= inputFrame && inputFrame - frame < historyFrames;
}

float StreamingCleanup::intensityAt(std::int64_t frame, int key) const noexcept
{
    return kept(frame) ? intensityRing[static_cast<std::size_t>(frame % historyFrames * notes + key)]
                       : 0.0f;
}

float StreamingCleanup::energyAt(std::int64_t frame, int key) const noexcept
{
    return kept(frame) ? energyRing[static_cast<std::size_t>(frame % historyFrames * notes + key)]
                       : 0.0f;
}

const float* StreamingCleanup::intensities() const noexcept
{
    const std::int64_t frame = std::max<std::int64_t>(outputFrame, 0);
    return intensityRing.get() + frame % historyFrames * notes;
}

const float* StreamingCleanup::energies() const noexcept
{
    const std::int64_t frame = std::max<std::int64_t>(outputFrame, 0);
    return energyRing.get() + frame % historyFrames * notes;
}

// ---- the notes of each key ----------------------------------------------------------------

const StreamingCleanup::Note& StreamingCleanup::note(int key, int i) const noexcept
{
    const Key& k = keys[static_cast<std::size_t>(key)];
    return noteRing[static_cast<std::size_t>(key * kNotesPerKey + (k.first + i) % kNotesPerKey)];
}

StreamingCleanup::Note& StreamingCleanup::note(int key, int i) noexcept
{
    return const_cast<Note&>(static_cast<const StreamingCleanup*>(this)->note(key, i));
}

StreamingCleanup::Note* StreamingCleanup::newest(int key) noexcept
{
    const Key& k = keys[static_cast<std::size_t>(key)];
    return k.count > 0 ? &note(key, k.count - 1) : nullptr;
}

StreamingCleanup::Note* StreamingCleanup::addNote(int key) noexcept
{
    Key& k = keys[static_cast<std::size_t>(key)];
    if (k.count == kNotesPerKey) {
        // The oldest note is long over: its place goes to the new one.
        if (k.active == 0)
            return nullptr;
        k.first = (k.first + 1) % kNotesPerKey;
        --k.count;
        if (k.active > 0)
            --k.active;
    }
    Note& n = note(key, k.count++);
    n = Note {};
    return &n;
}

// ---- input ---------------------------------------------------------------------------------

bool StreamingCleanup::push(const bool* sounding, const float* intensity, const float* energy) noexcept
{
    if (notes == 0 || !sounding || !intensity || !energy)
        return false;
    ++inputFrame;
    const auto row = static_cast<std::size_t>(inputFrame % historyFrames * notes);
    std::copy(intensity, intensity + notes, intensityRing.get() + row);
    std::copy(energy, energy + notes, energyRing.get() + row);
    takeFrame(sounding);
    if (inputFrame - outputFrame <= lookAheadFrames)
        return false;
    emitFrame(++outputFrame);
    return true;
}

bool StreamingCleanup::flushOne() noexcept
{
    if (outputFrame >= inputFrame)
        return false;
    emitFrame(++outputFrame);
    return true;
}

void StreamingCleanup::takeFrame(const bool* sounding) noexcept
{
    for (int key = 0; key < notes; ++key) {
        Key& k = keys[static_cast<std::size_t>(key)];
        const bool on = sounding[key];
        if (!on && !k.rawOn && k.count == 0)
            continue; // a key that neither sounds nor remembers a note: nothing to do
        if (on && !k.rawOn)
            startNote(key);
        else if (!on && k.rawOn)
            endNote(key);
        else if (on) {
            if (reattackFactor > 0)
                findReattack(key);
            if (settings.restrikeDb > 0)
                findRestrike(key);
        }
        k.rawOn = on;
        forgetOldNotes(key);
        settleLevels(key);
    }
}

void StreamingCleanup::forgetOldNotes(int key) noexcept
{
    // A note long over that nothing waits for: no rule looks back this far.
    Key& k = keys[static_cast<std::size_t>(key)];
    while (k.count > 0 && k.active != 0) {
        const Note& oldest = note(key, 0);
        if (oldest.fate == Fate::pending || oldest.end == kOpen
            || oldest.end >= inputFrame - historyFrames)
            break;
        k.first = (k.first + 1) % kNotesPerKey;
        --k.count;
        if (k.active > 0)
            --k.active;
    }
}

void StreamingCleanup::settleLevels(int key) noexcept
{
    const Key& k = keys[static_cast<std::size_t>(key)];
    for (int i = 0; i < k.count; ++i) {
        Note& n = note(key, i);
        if (n.level < 0 && inputFrame >= n.rawStart + kLevelFrames)
            n.level = onsetLevel(key, n);
        if (n.energy < 0 && inputFrame >= n.rawStart + kEnergyFrames)
            n.energy = onsetEnergy(key, n);
    }
}

void StreamingCleanup::startNote(int key) noexcept
{
    Note* n = addNote(key);
    if (!n)
        return;
    Key& k = keys[static_cast<std::size_t>(key)];
    const std::int64_t c = inputFrame;
    n->rawStart = n->decided = c;
    n->begin = c - onsetDelay[static_cast<std::size_t>(key)];
    // How many frames the level rose before the decision: a new strike is dated the same way.
    std::int64_t riseStart = c;
    while (riseStart > c - 8 && kept(riseStart - 1)
        && energyAt(riseStart - 1, key) < energyAt(riseStart, key))
        --riseStart;
    k.lag = c - riseStart;
    k.nextDip = c + 2;
}

void StreamingCleanup::endNote(int key) noexcept
{
    Note* n = newest(key);
    if (!n || n->end != kOpen)
        return;
    const std::int64_t c = inputFrame;
    n->end = std::max(c - latencyFrames[static_cast<std::size_t>(key)], n->begin + 1);
    if (n->fate == Fate::pending && c - n->rawStart < minLength)
        n->fate = Fate::tooShort;
}

// ---- output --------------------------------------------------------------------------------

void StreamingCleanup::emitFrame(std::int64_t output) noexcept
{
    std::fill(outVelocity.get(), outVelocity.get() + notes, 0);
    std::fill(outAdvance.get(), outAdvance.get() + notes, 0);
    for (int key = 0; key < notes; ++key) {
        Key& k = keys[static_cast<std::size_t>(key)];
        if (k.count == 0) {
            outState[static_cast<std::size_t>(key)] = false;
            continue;
        }
        bool endedNow = false;
        if (k.active >= 0 && output >= note(key, k.active).end) {
            k.active = -1;
            k.lastOff = output;
            endedNow = true;
        }
        for (int i = 0; i < k.count; ++i) {
            Note& n = note(key, i);
            if (n.fate != Fate::pending || n.begin > output || !mayStart(n))
                continue;
            if ((settings.ghosts && isGhost(key, n)) || isEarlyGhost(key, n)) {
                n.fate = Fate::ghost;
                continue;
            }
            if (lacksStrike(key, n)) {
                n.fate = Fate::unstruck;
                continue;
            }
            if (k.active >= 0 || endedNow) {
                // The key's earlier note still sounds (or ends in this frame): it ends here and
                // this one starts with the next frame, so that it is heard as a new note.
                if (k.active >= 0)
                    note(key, k.active).end = output;
                k.active = -1;
                k.lastOff = output;
                n.begin = output + 1;
                break;
            }
            n.fate = Fate::emitted;
            outAdvance[static_cast<std::size_t>(key)] = earlyStart(key, n, output);
            n.begin = output;
            n.end = std::max(n.end, output + 1);
            k.active = i;
            if (settings.levelVelocities)
                outVelocity[static_cast<std::size_t>(key)] = static_cast<unsigned char>(
                    velocityOf(onsetEnergy(key, n), settings.velocityRangeDb));
            break;
        }
        outState[static_cast<std::size_t>(key)] = k.active >= 0;
    }
}

bool StreamingCleanup::mayStart(const Note& n) const noexcept
{
    // Ended and not too short (the fate says so), or heard long enough to trust it.
    return n.end != kOpen || inputFrame - n.rawStart >= confirmFrames;
}

bool StreamingCleanup::confirmed(const Note& n) const noexcept
{
    return n.end != kOpen || inputFrame - n.rawStart >= minLength;
}
