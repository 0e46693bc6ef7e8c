#include "frame_log.h"

#include <gtest/gtest.h>

TEST(FrameLog, ParsesPassesAndFrames) {
    FrameLog log;
    std::string error;
    ASSERT_TRUE(parseFrameLog("[Beginning of demo]\r\n0.010000\r\n0.020000\r\n"
                              "[Beginning of demo]\r\n0.030000\r\n",
                              log, error));
    EXPECT_EQ(log.frameTimes, (std::vector<double>{0.01, 0.02, 0.03}));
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
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 3);
}
