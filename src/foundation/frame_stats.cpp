// Frame-time statistics and their printed forms: see frame_stats.h.
#include "foundation/frame_stats.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/memory.h"

namespace {

// Compares instead of subtracting: the difference of 0.016 and 0.017 would become 0 as an int, and
// qsort would take the two as equal.
int compareTimes(const void* a, const void* b) {
    double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// The value of nearest rank p (0..1) in a sorted run.
double rank(const double* sorted, size_t count, double p) {
    // With 10 times, p 0.5 gives k = 5, index 4 (the lower middle value), and p 0.95 gives
    // ceil(9.5) = 10, index 9. The count must not be 0.
    size_t k = size_t(ceil(p * double(count)));
    return sorted[k ? k - 1 : 0];
}

} // namespace

FrameStats summariseFrameTimes(const double* times, size_t count) {
    FrameStats s;
    // Returns before the division by count and the read of sorted[count - 1], neither of which
    // works without a frame.
    if (count == 0) return s;
    double* sorted = static_cast<double*>(checkedMalloc(count * sizeof(double)));
    memcpy(sorted, times, count * sizeof(double));
    qsort(sorted, count, sizeof(double), compareTimes);
    double sum = 0;
    for (size_t i = 0; i < count; i++)
        sum += sorted[i];
    s.frames = count;
    s.mean = sum / double(count);
    s.median = rank(sorted, count, 0.5);
    s.p95 = rank(sorted, count, 0.95);
    s.p99 = rank(sorted, count, 0.99);
    s.max = sorted[count - 1];
    // Frames over total time, not a mean of rates: 10 ms and 30 ms give 2 / 0.04 = 50. A zero sum
    // gives 0 instead of a division by zero.
    s.framesPerSecond = sum > 0 ? double(count) / sum : 0;
    free(sorted);
    return s;
}

void appendFrameStatsText(String& text, const FrameStats& s) {
    char line[256];
    snprintf(line, sizeof line,
             "mean     %.3f ms\nmedian   %.3f ms\np95      %.3f ms\np99      %.3f ms\n"
             "max      %.3f ms\nfps      %.1f\n",
             s.mean * 1e3, s.median * 1e3, s.p95 * 1e3, s.p99 * 1e3, s.max * 1e3,
             s.framesPerSecond);
    text.append(line);
}

void appendFrameStatsJson(String& text, const FrameStats& s) {
    char members[320];
    snprintf(members, sizeof members,
             "\"frames\": %zu, \"mean_ms\": %.3f, \"median_ms\": %.3f, \"p95_ms\": %.3f, "
             "\"p99_ms\": %.3f, \"max_ms\": %.3f, \"fps\": %.1f",
             s.frames, s.mean * 1e3, s.median * 1e3, s.p95 * 1e3, s.p99 * 1e3, s.max * 1e3,
             s.framesPerSecond);
    text.append(members);
}
