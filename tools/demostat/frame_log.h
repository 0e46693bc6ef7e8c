// Reading and summarising the frame-time log that a camera-path playback writes:
// "[Beginning of demo]" at the start of every pass, then one frame time in seconds
// per line, CR LF line ends.
#pragma once

#include <string>
#include <vector>

#include "foundation/frame_stats.h"

struct FrameLog {
    std::vector<double> frameTimes; // seconds, in the order played
    std::vector<size_t> passStarts; // index of the first frame of each pass
};

// False with a reason for a log that holds anything but markers, numbers and blank lines.
bool parseFrameLog(const std::string& text, FrameLog& log, std::string& error);
// The summary (foundation/frame_stats.h) of the frames from `skip` on.
FrameStats summarise(const std::vector<double>& frameTimes, size_t skip = 0);
// A plot of frame time (ms) over the flight, with the median and 95th percentile marked.
// The step of at most `most` round ticks (1, 2, 2.5 or 5 times a power of ten) that cover
// 0 to range.
double niceTickStep(double range, int most);
std::string frameTimeSvg(const FrameLog& log, const FrameStats& stats, const std::string& title);
