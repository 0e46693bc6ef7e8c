// The summary of a run of frame times that the frame-time tools and the program's
// benchmark mode print: mean, median, 95th and 99th percentile, slowest frame and
// frames per second. The text is the same wherever it is printed, so figures from
// demostat and from `dof --benchmark` can be set side by side.
#pragma once

#include <stddef.h>

#include "foundation/string.h"

struct FrameStats {
    size_t frames = 0;
    double mean = 0, median = 0, p95 = 0, p99 = 0, max = 0; // seconds
    double framesPerSecond = 0;                             // frames / their summed time
};

// Percentiles by nearest rank over times[0 .. count - 1] (seconds); the input is not
// changed. All zero for count 0.
FrameStats summariseFrameTimes(const double* times, size_t count);

// The summary lines after the frame count, each "name     value" with a line feed:
// mean, median, p95, p99, max in milliseconds to three decimals, then fps.
void appendFrameStatsText(String& text, const FrameStats& stats);
// The same figures as JSON members (no braces): "frames": 1000, "mean_ms": 17.912, ...
void appendFrameStatsJson(String& text, const FrameStats& stats);
