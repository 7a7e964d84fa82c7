/*
 * Pins ofMap's results, with clamping, reversed and empty ranges, and its exact float rounding. It
 * also checks ofNoise in one and two dimensions, and ofNextPow2.
 */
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
    // Traced: 28 in [0,56] mapped to [255,30] gives 255 + (30 - 255) * 0.5 = 142.5. Clamping
    // limits 200 to 100, or to 0 when the output runs from 100 to 0.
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

// outMin + (outMax - outMin) * ((v - inMin) / (inMax - inMin)), every step in
// float. Each case's float differs from both the multiply-first order and
// the same formula in double precision.
TEST(Math, MapEvaluatesInSinglePrecisionInTheFixedOrder) {
    struct Case {
        float value, outMin, outMax;
        float expected;
    };
    // The expected values are exact floats in hexadecimal, so EXPECT_EQ compares them bit for bit.
    const Case cases[] = {
        {1, 0, 200, 0x1.c92494p+1f},    // a band's x over the width of 200
        {15, 0, 200, 0x1.ac9248p+5f},
        {33, 0, 200, 0x1.d76db8p+6f},
        {8, 30, 255, 0x1.f12494p+5f},   // a band's colour
        {31, 30, 255, 0x1.351b6cp+7f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ofMap(c.value, 0, 56, c.outMin, c.outMax), c.expected) << c.value << " -> [" << c.outMin << ","
                                                                            << c.outMax << "]";
        // Both alternatives are computed here, so a case that cannot tell them from ofMap's own
        // result fails.
        const float multiplyFirst = c.outMin + ((c.outMax - c.outMin) * c.value) / 56.0f;
        const float inDouble = float(double(c.outMin) + (double(c.outMax) - c.outMin) * (double(c.value) / 56.0));
        EXPECT_NE(multiplyFirst, c.expected) << c.value << ": the case cannot tell the order";
        EXPECT_NE(inDouble, c.expected) << c.value << ": the case cannot tell the precision";
    }
}

TEST(Math, NoiseIsHalfAtWholeNumbers) {
    for (int x = -3; x <= 300; x++) EXPECT_EQ(ofNoise(static_cast<float>(x)), 0.5f) << x;
}

TEST(Math, NoiseOverTheBufferPositions) {
    float lo = 1, hi = 0;
    for (int i = 0; i < 256; i++) {
        // The inputs run from 0 to 2.55 in steps of 0.01, and the extremes are pinned to within
        // 0.0005.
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
        // x repeats every 256 steps while t keeps growing. Each value is computed twice and must
        // match exactly.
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
    // Both 0 and 1 give 1, and exact powers of two map to themselves.
    const int cases[][2] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {56, 64}, {64, 64}, {65, 128}, {8192, 8192}};
    for (const auto& c : cases) EXPECT_EQ(ofNextPow2(c[0]), c[1]) << c[0];
}

}  // namespace
