#pragma once

// The sample rate assumed until a host gives its own (and when it knows none): the plug-in's
// detector is built for it, and tavi hosts at it when there is no audio file to take a rate from.
constexpr int kFallbackSampleRate = 44100;
