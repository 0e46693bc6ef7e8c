// Clock calibration and the frame-rate counter of the overlay.
#pragma once

#include <cstdint>

extern float frameRateSamples[15];
extern int frameRateIndex;

// Time-stamp ticks per second, measured against the platform's reference clock.
uint64_t calibrateClock();
// Records 1 / frameTime and returns the eighth smallest distinct positive sample of
// the last fifteen (their median when all differ), or 1e30 while fewer exist.
float frameRate();
// Calls frameRate() and formats the result for the overlay: rounded, with "%d". While
// the selection has no result (fewer than eight distinct samples) the mean of the
// samples stands in; with no usable sample at all the text is empty.
void frameRateText(char* buffer, unsigned capacity);
