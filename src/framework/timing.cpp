// Clock calibration against the platform's reference clock, and the frame-rate filter.
#include "framework/timing.h"

#include "framework/application.h"
#include "platform/platform.h"

#include <cstdio>

float frameRateSamples[15];
int frameRateIndex = 0;

// The calibration measures at least 1/100 s of the reference clock: the busy loop alone
// lasts about a millisecond, too short for a coarse reference, and a reference that did
// not move at all would leave no divisor.
static const uint64_t minimumWindowDivisor = 100;

uint64_t calibrateClock() {
    uint64_t frequency = platform::performanceFrequency();
    uint64_t c0 = platform::performanceCounter();
    uint64_t t0 = platform::readTimeStamp();
    volatile unsigned counter = 0;
    while (counter < 1000000)
        counter = counter + 1;
    uint64_t c1 = platform::performanceCounter();
    uint64_t t1 = platform::readTimeStamp();
    // A reference that did not advance (or barely did) gets a longer window; give up
    // after a bounded number of reads and fall back to the reference rate itself.
    uint64_t minimum = frequency / minimumWindowDivisor;
    if (minimum == 0) minimum = 1;
    for (unsigned tries = 0; c1 - c0 < minimum && tries < 4000000u; tries++) {
        c1 = platform::performanceCounter();
        t1 = platform::readTimeStamp();
    }
    if (c1 == c0 || frequency == 0) return frequency ? frequency : 1;
    // (t1 - t0) * f / (c1 - c0) without overflowing 64 bits.
    unsigned __int128 product = (unsigned __int128)(t1 - t0) * frequency;
    uint64_t rate = (uint64_t)(product / (c1 - c0));
    return rate ? rate : 1;
}

float frameRate() {
    frameRateSamples[frameRateIndex] = 1.0f / frameTime;
    frameRateIndex = frameRateIndex == 14 ? 0 : frameRateIndex + 1;
    float b = 0.0f, r = 1e30f;
    for (int pass = 0; pass < 8; pass++) {
        r = 1e30f;
        for (int i = 0; i < 15; i++) {
            float s = frameRateSamples[i];
            if (s > b && s < r) r = s;
        }
        b = r;
    }
    return r;
}

// The mean of the filled, finite samples; 0 when there are none.
static float meanSample() {
    float sum = 0.0f;
    int n = 0;
    for (int i = 0; i < 15; i++) {
        float s = frameRateSamples[i];
        if (s > 0.0f && s < 1e30f) {
            sum += s;
            n++;
        }
    }
    return n ? sum / n : 0.0f;
}

void frameRateText(char* buffer, unsigned capacity) {
    if (!capacity) return;
    float rate = frameRate();
    // The selection ends at the sentinel while fewer than eight distinct samples exist
    // (just after start-up, or identical frame times); the mean stands in then.
    if (rate >= 1e30f) rate = meanSample();
    if (!(rate > 0.0f) || rate >= 2e9f) {
        buffer[0] = 0;
        return;
    }
    snprintf(buffer, capacity, "%d", (int)(rate + 0.5f));
}
