#include <gtest/gtest.h>

#include <algorithm>

#include "ofMath.h"

namespace {

struct MapCase {
    float value, inMin, inMax, outMin, outMax;
    bool clamp;
    float expected;
};

TEST(Math, MapCases) {
    const MapCase cases[] = {
        {0, 0, 56, 255, 30, false, 255},
        {28, 0, 56, 255, 30, false, 142.5f},
        {28, 0, 56, 0, 255, false, 127.5f},
        {-1, 0, 10, 0, 100, false, -10},      // no clamping
        {20, 0, 10, 0, 100, false, 200},
        {20, 0, 10, 0, 100, true, 100},
        {-5, 0, 10, 0, 100, true, 0},
        {20, 0, 10, 100, 0, true, 0},         // reversed output range
        {-5, 0, 10, 100, 0, true, 100},
        {3, 5, 5, 7, 9, false, 7},            // empty input range gives outMin
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ofMap(c.value, c.inMin, c.inMax, c.outMin, c.outMax, c.clamp), c.expected)
            << c.value << " in [" << c.inMin << "," << c.inMax << "] -> [" << c.outMin << "," << c.outMax << "]";
    }
}

TEST(Math, MapEvaluatesInSinglePrecisionInTheFixedOrder) {
    // 200 * 55 / 56 as outMin + (outMax - outMin) * ((v - inMin) / (inMax - inMin)), all in float.
    float expected = 0.0f + (200.0f - 0.0f) * ((55.0f - 0.0f) / (56.0f - 0.0f));
    EXPECT_EQ(ofMap(55, 0, 56, 0, 200), expected);
}

TEST(Math, NoiseIsHalfAtWholeNumbers) {
    for (int x = -3; x <= 300; x++) EXPECT_EQ(ofNoise(static_cast<float>(x)), 0.5f) << x;
}

TEST(Math, NoiseOverTheBufferPositions) {
    float lo = 1, hi = 0;
    for (int i = 0; i < 256; i++) {
        float v = ofNoise(static_cast<float>(i / 100.0));
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_NEAR(ofNoise(0.01f), 0.510f, 0.0005f);
    EXPECT_NEAR(lo, 0.4641f, 0.0005f);
    EXPECT_NEAR(hi, 0.7006f, 0.0005f);
}

TEST(Math, TwoDimensionalNoiseStaysInRangeAndRepeats) {
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; i++) {
        float x = static_cast<float>(i % 256) / 100.0f;
        float t = static_cast<float>(i) * 0.013f;
        float v = ofNoise(x, t);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        ASSERT_EQ(v, ofNoise(x, t));
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    // It really spans most of the range, and it moves with time.
    EXPECT_LT(lo, 0.15f);
    EXPECT_GT(hi, 0.85f);
    EXPECT_NE(ofNoise(0.5f, 1.0f), ofNoise(0.5f, 1.1f));
}

TEST(Math, NextPow2) {
    const int cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {56, 64}, {64, 64}, {65, 128}, {8192, 8192}};
    for (const auto& c : cases) EXPECT_EQ(ofNextPow2(c[0]), c[1]) << c[0];
}

}  // namespace
