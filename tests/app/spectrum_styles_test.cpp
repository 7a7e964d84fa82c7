/*
 * Draws each of the four spectrum styles into a recording renderer and compares the exact colour
 * and shape calls. The checks cover no calls for a count of zero or below, one band spanning the
 * whole width, worked values for 56 bands at value 1, zero size terms for value 0, an origin that
 * moves only positions, bars that tile the width, and values left unchanged. Every draw goes
 * through a DrawFn built per style, so one set of cases runs against all four.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "Spectrum01.h"
#include "Spectrum02.h"
#include "Spectrum03.h"
#include "Spectrum04.h"

namespace {

using of::kit::RecordedCall;
using of::kit::ScopedRecordingRenderer;

// Width and height passed to every draw; kH is the baseline y that every shape starts from.
constexpr float kW = 200;
constexpr float kH = 150;

// Draws one style with the given origin over the values and returns what reached the renderer.
using DrawFn = std::function<void(float origin, std::vector<float>& values, int count)>;

// Each call builds a fresh value-initialised style, so no state carries from one draw to the next.
template <class Style>
DrawFn drawer() {
    return [](float origin, std::vector<float>& values, int count) {
        Style style{};
        style.setup(origin, 99);  // originY changes nothing
        style.draw(values.data(), count, kW, kH);
    };
}

// Returns only the calls made during this draw; values is taken by value, so the caller's vector
// is untouched.
std::vector<RecordedCall> record(const DrawFn& draw, float origin, std::vector<float> values, int count) {
    ScopedRecordingRenderer rec;
    draw(origin, values, count);
    return rec.renderer.calls;
}

// A band as the style must draw it: colour (r, g, b, a), then the shape's arguments.
struct Band {
    int index;
    std::vector<float> color;
    std::vector<float> args;
};

struct StyleCase {
    const char* name;
    DrawFn draw;
    const char* shape;
    // With 56 bands, every value 1, origin 0.
    std::vector<Band> bands56;
    // With 1 band of value 1 at origin 0.
    Band single;
    // Band 3 of 56 with value 0, origin 0.
    Band zero3;
};

// Band i's left edge, mapped linearly from [0, 56) onto [origin, origin + kW]; band 28 at origin 0
// gives 200 * 28 / 56 = 100.
float x56(int i, float origin = 0) { return origin + ((origin + kW) - origin) * ((float(i) - 0) / (56.0f - 0)); }
// The width of one band out of 56, about 3.571.
const float kBandWidth = kW / 56;

std::vector<StyleCase> styleCases() {
    // At value 1 the size term grows with the band index: -15 (i + 1) for bar height, -10 (i + 1)
    // for circle radius, 18.75 (i + 1) as the line's fourth argument, and 15 (i + 1) for the
    // triangle's y values. Band 28's bar, for example, is -15 * 29 = -435. Triangles start at
    // twice the band position, so their band 28 starts at 200.
    return {
        {"bars", drawer<Spectrum01>(), "drawRectangle",
         {{0, {255, 0, 30, 255}, {0, kH, kBandWidth, -15}},
          {28, {142, 0, 142, 255}, {100, kH, kBandWidth, -435}},
          {55, {34, 0, 250, 255}, {x56(55), kH, kBandWidth, -840}}},
         {0, {255, 0, 30, 255}, {0, kH, kW, -15}},
         {3, {0, 0, 0, 0}, {x56(3), kH, kBandWidth, 0}}},
        {"circles", drawer<Spectrum02>(), "drawCircle",
         {{0, {0, 30, 255, 255}, {0, kH, -10}},
          {28, {0, 142, 255, 255}, {100, kH, -290}},
          {55, {0, 250, 255, 255}, {x56(55), kH, -560}}},
         {0, {0, 30, 255, 255}, {0, kH, -10}},
         {3, {0, 0, 0, 0}, {x56(3), kH, 0}}},
        {"lines", drawer<Spectrum03>(), "drawLine",
         {{0, {30, 0, 100, 255}, {0, kH, kBandWidth, 18.75f}},
          {28, {142, 0, 100, 255}, {100, kH, kBandWidth, 543.75f}},
          {55, {250, 0, 100, 255}, {x56(55), kH, kBandWidth, 1050}}},
         {0, {30, 0, 100, 255}, {0, kH, kW, 18.75f}},
         {3, {0, 0, 0, 0}, {x56(3), kH, kBandWidth, 0}}},
        {"triangles", drawer<Spectrum04>(), "drawTriangle",
         {{0, {30, 0, 0, 200}, {0, kH, 15, kBandWidth, 75, 15}},
          {28, {142, 0, 127, 200}, {200, kH, 435, kBandWidth, 75, 435}},
          {55, {250, 0, 250, 200}, {2 * x56(55), kH, 840, kBandWidth, 75, 840}}},
         {0, {30, 0, 0, 200}, {0, kH, 15, kW, 75, 15}},
         {3, {0, 0, 0, 0}, {2 * x56(3), kH, 0, kBandWidth, 75, 0}}},
    };
}

// Calls alternate colour and shape per band, so band i's pair sits at 2i and 2i + 1; band 28's
// shape is call 57.
void expectBand(const std::vector<RecordedCall>& calls, const Band& band, const char* shape, bool checkColor) {
    ASSERT_GT(calls.size(), size_t(2 * band.index + 1));
    const RecordedCall& color = calls[2 * band.index];
    const RecordedCall& draw = calls[2 * band.index + 1];
    EXPECT_EQ(color.name, "setColor");
    if (checkColor) {
        EXPECT_EQ(color.args, band.color) << "band " << band.index;
    }
    EXPECT_EQ(draw.name, shape);
    EXPECT_EQ(draw.args, band.args) << "band " << band.index;
}

TEST(SpectrumStyles, NoBandsDrawNothing) {
    for (const auto& style : styleCases()) {
        // Both a zero and a negative count must produce no renderer call at all.
        for (int count : {0, -1}) {
            EXPECT_TRUE(record(style.draw, 0, {1, 1}, count).empty()) << style.name << " count " << count;
        }
    }
}

TEST(SpectrumStyles, OneBandSpansTheWidth) {
    for (const auto& style : styleCases()) {
        SCOPED_TRACE(style.name);
        // With one band, exactly one colour call and one shape that spans all of kW.
        auto calls = record(style.draw, 0, {1}, 1);
        ASSERT_EQ(calls.size(), 2u);
        expectBand(calls, style.single, style.shape, true);
    }
}

TEST(SpectrumStyles, FiftySixBandsOfFullValue) {
    for (const auto& style : styleCases()) {
        SCOPED_TRACE(style.name);
        auto calls = record(style.draw, 0, std::vector<float>(56, 1.0f), 56);
        // One colour call and one shape per band, nothing else.
        ASSERT_EQ(calls.size(), 112u);
        for (size_t i = 0; i < calls.size(); i += 2) {
            EXPECT_EQ(calls[i].name, "setColor");
            EXPECT_EQ(calls[i + 1].name, style.shape);
        }
        for (const Band& band : style.bands56) expectBand(calls, band, style.shape, true);
    }
}

// Value 0 must zero each style's size term while the position stays the band's own.
TEST(SpectrumStyles, ZeroValueGivesZeroSizeTerm) {
    for (const auto& style : styleCases()) {
        SCOPED_TRACE(style.name);
        auto calls = record(style.draw, 0, std::vector<float>(56, 0.0f), 56);
        expectBand(calls, style.zero3, style.shape, false);
    }
}

TEST(SpectrumStyles, OriginMovesBandPositionsOnly) {
    const float origin = 37.5f;
    for (const auto& style : styleCases()) {
        SCOPED_TRACE(style.name);
        auto base = record(style.draw, 0, std::vector<float>(56, 0.5f), 56);
        auto moved = record(style.draw, origin, std::vector<float>(56, 0.5f), 56);
        ASSERT_EQ(base.size(), moved.size());
        // Odd indices are shapes. Only their first argument, the x position, may move with the
        // origin, and each band's colour call must match the unshifted draw.
        for (size_t i = 1; i < base.size(); i += 2) {
            const int band = int(i / 2);
            std::vector<float> expected = base[i].args;
            const float x = x56(band, origin);
            // Triangles put their first corner at twice the band position.
            expected[0] = std::string(style.shape) == "drawTriangle" ? 2 * x : x;
            EXPECT_EQ(moved[i].args, expected) << "band " << band;
            EXPECT_EQ(moved[i - 1].args, base[i - 1].args) << "colour of band " << band;
        }
    }
}

// Each bar must start within 1e-4 of where the previous one ended, and the last must end at kW.
TEST(SpectrumStyles, BarsTileTheWidthWithoutGaps) {
    auto calls = record(drawer<Spectrum01>(), 0, std::vector<float>(56, 1.0f), 56);
    float previousEnd = 0;
    for (size_t i = 1; i < calls.size(); i += 2) {
        const auto& a = calls[i].args;
        EXPECT_NEAR(a[0], previousEnd, 1e-4f);
        previousEnd = a[0] + a[2];
    }
    EXPECT_NEAR(previousEnd, kW, 1e-4f);
}

TEST(SpectrumStyles, ValuesAreReadNotWritten) {
    std::vector<float> values(56);
    // Distinct values from 0 to 1, so a write to any band would show in the comparison.
    for (int i = 0; i < 56; i++) values[i] = float(i) / 55.0f;
    const std::vector<float> before = values;
    for (const auto& style : styleCases()) {
        ScopedRecordingRenderer rec;
        style.draw(0, values, 56);
        EXPECT_EQ(values, before) << style.name;
    }
}

}  // namespace
