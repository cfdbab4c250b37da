// Transcribes one audio file with basic-pitch and prints its notes as CSV: onset and offset
// in seconds, MIDI key. Run: node transcribe.js song.wav
// The note settings are those of basic-pitch's own command line (onset threshold 0.5, frame
// threshold 0.3, notes of at least 11 frames, about 128 ms), so the column is the peer as
// its users meet it.
"use strict";
const { execFileSync } = require("child_process");
const fs = require("fs");
const path = require("path");
const tf = require("@tensorflow/tfjs");
require("@tensorflow/tfjs-backend-wasm");
const {
  BasicPitch, addPitchBendsToNoteEvents, noteFramesToTime, outputToNotesPoly,
} = require("@spotify/basic-pitch");

const PACKAGE = require.resolve("@spotify/basic-pitch/package.json");
const MODEL = path.join(path.dirname(PACKAGE), "model");

// The model as tfjs reads it from memory: plain tfjs has no file loader in Node.
function modelFromFiles() {
  const json = JSON.parse(fs.readFileSync(path.join(MODEL, "model.json")));
  const shards = json.weightsManifest.flatMap((group) => group.paths)
    .map((file) => fs.readFileSync(path.join(MODEL, file)));
  const weights = Buffer.concat(shards);
  return tf.loadGraphModel({
    load: async () => ({
      modelTopology: json.modelTopology,
      format: json.format,
      generatedBy: json.generatedBy,
      convertedBy: json.convertedBy,
      weightSpecs: json.weightsManifest.flatMap((group) => group.weights),
      weightData: weights.buffer.slice(weights.byteOffset, weights.byteOffset + weights.length),
    }),
  });
}

// The model hears mono at 22,050 Hz; sox resamples as librosa does for basic-pitch in Python.
function samples(file) {
  const raw = execFileSync("sox", [file, "-t", "raw", "-e", "floating-point", "-b", "32",
    "-c", "1", "-r", "22050", "-"], { maxBuffer: 1 << 30 });
  return new Float32Array(raw.buffer, raw.byteOffset, raw.length / 4);
}

async function main() {
  await tf.setBackend("wasm");
  const frames = [], onsets = [], contours = [];
  await new BasicPitch(modelFromFiles()).evaluateModel(samples(process.argv[2]), (f, o, c) => {
    frames.push(...f);
    onsets.push(...o);
    contours.push(...c);
  }, () => {});
  const notes = noteFramesToTime(addPitchBendsToNoteEvents(contours,
    outputToNotesPoly(frames, onsets, 0.5, 0.3, 11, true, null, null, true, 11)));
  const lines = ["onset,offset,key"];
  for (const note of notes.sort((a, b) => a.startTimeSeconds - b.startTimeSeconds)) {
    const end = note.startTimeSeconds + note.durationSeconds;
    lines.push(`${note.startTimeSeconds.toFixed(4)},${end.toFixed(4)},${note.pitchMidi}`);
  }
  process.stdout.write(lines.join("\n") + "\n");
}

main().catch((error) => {
  process.stderr.write(`basic-pitch: ${error.stack || error}\n`);
  process.exit(1);
});
