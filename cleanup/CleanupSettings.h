#pragma once

// The rules of the clean-up and their settings. A rule whose value is 0 (or `false`) is off.
struct CleanupSettings {
    // harmonic ghosts: a note at a harmonic interval (+12, +19, +24, +28, +31, +34, +36, +38,
    // +40, +43 semitones) above a note that sounds at its start goes unless its level at the
    // start is more than `ghostMarginDb` above that note's (6 dB more when it lies within
    // that note and is shorter). The detector's ghosts are often as loud as the tone they
    // come from, so the margin is positive.
    bool ghosts = true;
    double ghostMarginDb = 15.0;
    // own attack: a note on a harmonic of a lower one escapes the ghost rule when it starts
    // clearly after that note and its key's energy rises by at least this much more than the
    // lower key's at its onset (a melody note struck over a held bass).
    double ownAttackDb = 10.0;
    // minimum length: notes shorter than this go.
    double minLengthMs = 160.0;
    // A note that must go out before the minimum length could confirm it (a short look-ahead)
    // is judged by what its first frames show:
    // early ghosts: it goes when a key at a harmonic interval below it has energy within this
    // many dB of its own about its onset, whether or not a note was found there yet (the
    // detector decides low notes later than their harmonics); the own attack excepted.
    double earlyGhostDb = 6.0;
    // strike: it goes unless its key's energy climbs by at least this much from just before its
    // onset: a struck note's does; a ghost or a flicker of a sounding tone has no attack of its
    // own. The parts split off by the re-attack and restrike rules were seen struck.
    double strikeDb = 16.0;
    // onset correction: each note's onset moves by the shift measured for its register
    // (see onsetShiftMs), times this factor.
    double onsetCorrection = 1.0;
    // re-attack: a note splits where its own level rises again by at least this much within a
    // few frames after a dip (a new strike of the same key).
    double reattackDb = 6.0;
    // restrike: a note also splits where, within 30 ms, its key's energy climbs and the energies
    // of both keys beside it climb by at least this much (a new strike's transient; a vibrato
    // or a swell moves energy between neighbours, or rises slowly).
    double restrikeDb = 5.0;
    // early start: a note that goes out after it started (a look-ahead shorter than the time
    // the detector takes to decide it) tells the outputs how much earlier it began, by at most
    // this many ms, so that those that can (the recording, a host taking exact dates) date it
    // where it started.
    double earlyStartMs = 250.0;
    // velocity: each note's velocity from the energy of its key at its onset, on a fixed scale
    // (StreamingCleanup::velocityOf); off: the notes keep the velocity of the recorder.
    bool levelVelocities = true;
    // The level range in dB that spans the velocities from the top of the scale down to 1.
    double velocityRangeDb = 40.0;
    // For a whole file (tavi convert): the velocity its loudest note is brought to.
    int maxVelocity = 127;
    // steady level: the effect brings what the detector hears to the music's recent peak; off
    // where the host brings the whole recording to its peak beforehand (tavi convert).
    bool steadyLevel = true;
};
