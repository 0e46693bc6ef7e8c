/*
 * Checks the summary of a run of frame times and its two printed forms. Times go in as seconds,
 * while the text and JSON show milliseconds. Most expectations come from one shared run of 1 to
 * 100 ms, whose percentiles can be read off directly.
 */
#include "foundation/frame_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<double> oneToHundredMs() {
    std::vector<double> t;
    for (int i = 100; i >= 1; i--) t.push_back(i / 1000.0); // unsorted on purpose
    return t;
}

} // namespace

TEST(FrameStats, NearestRankPercentilesMeanAndRate) {
    std::vector<double> t = oneToHundredMs();
    std::vector<double> before = t;
    FrameStats s = summariseFrameTimes(t.data(), t.size());
    EXPECT_EQ(t, before) << "the input must stay as it was";
    EXPECT_EQ(s.frames, 100u);
    // Nearest rank picks an actual sample: the 50th of 100, not the 0.0505 midway between the
    // middle two.
    EXPECT_DOUBLE_EQ(s.median, 0.050);
    EXPECT_DOUBLE_EQ(s.p95, 0.095);
    EXPECT_DOUBLE_EQ(s.p99, 0.099);
    EXPECT_DOUBLE_EQ(s.max, 0.100);
    EXPECT_NEAR(s.mean, 0.0505, 1e-12);
    // The rate is frames over total time: 100 / 5.05 s, about 19.8.
    EXPECT_NEAR(s.framesPerSecond, 100 / 5.05, 1e-9);
}

TEST(FrameStats, SmallRuns) {
    EXPECT_EQ(summariseFrameTimes(nullptr, 0).frames, 0u);
    double one = 0.02;
    FrameStats s = summariseFrameTimes(&one, 1);
    EXPECT_EQ(s.median, 0.02);
    EXPECT_EQ(s.p99, 0.02);
    EXPECT_EQ(s.max, 0.02);
    double zeros[2] = {0, 0};
    EXPECT_EQ(summariseFrameTimes(zeros, 2).framesPerSecond, 0); // no division by zero
}

TEST(FrameStats, TextAndJson) {
    std::vector<double> t = oneToHundredMs();
    FrameStats s = summariseFrameTimes(t.data(), t.size());
    String text;
    appendFrameStatsText(text, s);
    EXPECT_STREQ(text.data, "mean     50.500 ms\nmedian   50.000 ms\np95      95.000 ms\n"
                            "p99      99.000 ms\nmax      100.000 ms\nfps      19.8\n");
    String json;
    appendFrameStatsJson(json, s);
    // Only the members are written, without braces, so the caller can place them inside an object
    // of its own.
    EXPECT_STREQ(json.data, "\"frames\": 100, \"mean_ms\": 50.500, \"median_ms\": 50.000, "
                            "\"p95_ms\": 95.000, \"p99_ms\": 99.000, \"max_ms\": 100.000, "
                            "\"fps\": 19.8");
}
