/*
 * Feeds small text logs to the frame log parser and checks what comes out at each later stage: the
 * frame times, their summary, the tick step and the SVG chart. A log goes through parseFrameLog
 * first; its frameTimes then go to summarise, and log and summary together to frameTimeSvg. The
 * SVG tests search the markup as plain text, so they depend on the exact spelling and order of its
 * attributes.
 */
#include "frame_log.h"

#include <gtest/gtest.h>

TEST(FrameLog, ParsesPassesAndFrames) {
    FrameLog log;
    std::string error;
    ASSERT_TRUE(parseFrameLog("[Beginning of demo]\r\n0.010000\r\n0.020000\r\n"
                              "[Beginning of demo]\r\n0.030000\r\n",
                              log, error));
    EXPECT_EQ(log.frameTimes, (std::vector<double>{0.01, 0.02, 0.03}));
    // Pass starts are indices into frameTimes: the second marker comes after two times, so its
    // pass starts at 2.
    EXPECT_EQ(log.passStarts, (std::vector<size_t>{0, 2}));
}

TEST(FrameLog, RejectsDamagedLines) {
    for (const char* text : {"0.01\r\nabc\r\n", "0.01x\n", "-1\n", "nan\n", "\x01\x02"}) {
        FrameLog log;
        std::string error;
        EXPECT_FALSE(parseFrameLog(text, log, error)) << text;
        EXPECT_FALSE(error.empty());
    }
}

// The figures themselves are tested with foundation/frame_stats; here only the skip.
TEST(FrameLog, SummarySkipsTheFirstFrames) {
    std::vector<double> t;
    for (int i = 1; i <= 100; i++) t.push_back(i / 1000.0);
    EXPECT_EQ(summarise(t).frames, 100u);
    EXPECT_EQ(summarise(t, 100).frames, 0u);
    // Skipping 90 leaves 0.091 to 0.100; the fifth of these ten is the median.
    EXPECT_EQ(summarise(t, 90).median, 0.095);
}

TEST(FrameLog, SvgHasOnePointPerFrame) {
    FrameLog log;
    std::string error;
    ASSERT_TRUE(parseFrameLog("[Beginning of demo]\n0.01\n0.02\n0.015\n", log, error));
    std::string svg = frameTimeSvg(log, summarise(log.frameTimes), "a <b> & c");
    EXPECT_EQ(svg.rfind("<svg", 0), 0u);
    EXPECT_NE(svg.find("a &lt;b> &amp; c"), std::string::npos);
    size_t points = svg.find("points=\"");
    ASSERT_NE(points, std::string::npos);
    std::string list = svg.substr(points + 8, svg.find('"', points + 8) - points - 8);
    // A point is written "x,y", so commas count points.
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 3);
}

TEST(FrameLog, TickStepsAreRound) {
    const struct {
        double range;
        double step;
    } cases[] = {{38.7 * 4, 50}, {10, 2}, {12, 2.5}, {1, 0.2}, {0.9, 0.2}, {230, 50},
                 {1000, 200}, {4, 1}, {3, 1}, {0.07, 0.02}};
    // The step is the range divided by 5, rounded up to 1, 2, 2.5 or 5 times a power of ten: 12 /
    // 5 = 2.4 gives 2.5.
    for (const auto& c : cases) EXPECT_NEAR(niceTickStep(c.range, 5), c.step, 1e-12) << c.range;
}

// The y axis reads in round numbers whose labels fit the picture, and the median and 95th
// labels stand above the plot, not on the line of frames they describe.
TEST(FrameLog, SvgAxisIsRoundAndLabelsStayOffThePlot) {
    FrameLog log;
    std::string error;
    std::string text = "[Beginning of demo]\n";
    // Only 4 of the 200 frames are slow, so median and 95th both fall on 25.8 ms.
    for (int i = 0; i < 200; i++) text += i % 50 == 0 ? "0.0387\n" : "0.0258\n";
    ASSERT_TRUE(parseFrameLog(text, log, error));
    std::string svg = frameTimeSvg(log, summarise(log.frameTimes), "t");
    std::vector<double> ticks;
    for (size_t at = svg.find("text-anchor=\"end\">"); at != std::string::npos;
         at = svg.find("text-anchor=\"end\">", at + 1)) {
        const std::string label = svg.substr(at + 18, svg.find('<', at) - at - 18);
        ticks.push_back(std::atof(label.c_str()));
        EXPECT_LE(label.size() * 7.0, 80 - 6) << label << " runs off the left edge";
        EXPECT_EQ(label.find('.'), std::string::npos) << label;
    }
    ASSERT_GE(ticks.size(), 3u);
    // Comparing with ticks[1] also requires the first tick to be 0.
    for (size_t i = 1; i < ticks.size(); i++) EXPECT_NEAR(ticks[i] - ticks[i - 1], ticks[1], 1e-9);
    for (const char* mark : {"median", "95th"}) {
        size_t at = svg.find(std::string(mark) + " ");
        ASSERT_NE(at, std::string::npos) << mark;
        size_t y = svg.rfind(" y=\"", at);
        EXPECT_EQ(22, std::atoi(svg.c_str() + y + 4)) << mark << " is drawn in the title row";
    }
}
