#pragma once

// The detector decides once per analysis frame: 100 frames a second, 10 ms each (a frame is
// sample rate / 100 samples, rounded down).
constexpr int kFramesPerSecond = 100;
constexpr double kFrameSeconds = 1.0 / kFramesPerSecond;
constexpr float kFrameMs = 1000.0f / kFramesPerSecond;
