// Clock calibration and the frame-rate filter.
#include "test_application.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

struct Timing : ::testing::Test {
    void SetUp() override { resetFrameworkState(); }
    float feed(const std::vector<float>& rates) {
        float r = 0;
        for (float rate : rates) {
            frameTime = rate == 0 ? 0.0f : 1.0f / rate;
            r = frameRate();
        }
        return r;
    }
};

TEST_F(Timing, CalibrationScalesTicksByTheReferenceRate) {
    // 1 MHz reference advancing 20000 per read; stamps 50000 per read: 2.5 M ticks/s.
    scripted::setPerformanceClock(1000000, 7, 20000);
    scripted::setTimeStamp(123, 50000);
    EXPECT_EQ(calibrateClock(), 2500000u);
}

TEST_F(Timing, StalledReferenceIsMeasuredLonger) {
    // The reference advances only every read by 1 tick at 1 kHz: the busy loop alone
    // would see c1 == c0 + 1; the calibration keeps reading until 10 ms have passed.
    scripted::setPerformanceClock(1000, 0, 1);
    scripted::setTimeStamp(0, 100);
    uint64_t rate = calibrateClock();
    EXPECT_EQ(rate, 100000u); // 100 stamp ticks per reference tick of 1 ms
}

TEST_F(Timing, ReferenceThatNeverMovesFallsBackWithoutDividingByZero) {
    scripted::setPerformanceClock(1000000, 5, 0);
    scripted::setTimeStamp(0, 100);
    EXPECT_EQ(calibrateClock(), 1000000u);
}

TEST_F(Timing, FrameRateIsTheMedianOfFifteenDistinctRates) {
    std::vector<float> rates;
    for (int i = 1; i <= 15; i++)
        rates.push_back(10.0f * i);
    EXPECT_NEAR(feed(rates), 80.0f, 0.01f);
}

TEST_F(Timing, IdenticalRatesEndAtTheSentinel) {
    EXPECT_EQ(feed(std::vector<float>(15, 60.0f)), 1e30f);
}

TEST_F(Timing, InfiniteSampleNeverWins) {
    std::vector<float> rates;
    for (int i = 1; i <= 14; i++)
        rates.push_back(10.0f * i);
    feed(rates);
    frameTime = 0.0f;
    float r = frameRate();
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_NEAR(r, 80.0f, 0.01f);
}

TEST_F(Timing, RingWrapsAfterFifteen) {
    feed(std::vector<float>(15, 1.0f));
    EXPECT_EQ(frameRateIndex, 0);
    feed({2.0f});
    EXPECT_EQ(frameRateIndex, 1);
    EXPECT_EQ(frameRateSamples[0], 2.0f);
}

TEST_F(Timing, TextShowsTheMeanUntilTheSelectionHasAResult) {
    char text[16];
    frameTime = 1.0f / 60.0f;
    frameRateText(text, sizeof text);
    EXPECT_STREQ(text, "60");
    frameTime = 1.0f / 30.0f;
    frameRateText(text, sizeof text);
    EXPECT_STREQ(text, "45");
    // Fifteen distinct rates: the filtered value, rounded.
    for (int i = 1; i <= 15; i++) {
        frameTime = 1.0f / (10.0f * i + 0.4f);
        frameRateText(text, sizeof text);
    }
    EXPECT_STREQ(text, "80");
}

TEST_F(Timing, TextIsEmptyWithoutAnyUsableSample) {
    char text[16] = "x";
    frameTime = 0.0f; // infinite rate only
    frameRateText(text, sizeof text);
    EXPECT_STREQ(text, "");
}

} // namespace
