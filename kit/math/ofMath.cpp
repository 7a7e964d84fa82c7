/*
 * Provides range mapping, clamping, power-of-two rounding, and one- and two-dimensional simplex
 * noise. The noise functions share a permutation table read through perm, a floor that handles
 * negatives, and gradient helpers; ofNoise only shifts the signed result.
 */
#include "ofMath.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

float ofMap(float value, float inputMin, float inputMax, float outputMin, float outputMax, bool clamp) {
    // Inputs closer than FLT_EPSILON count as an empty range. For example, ofMap(5, 0, 10, 100,
    // 200) gives 100 + 100 * 0.5 = 150.
    if (std::fabs(inputMin - inputMax) < FLT_EPSILON) return outputMin;
    float out = outputMin + (outputMax - outputMin) * ((value - inputMin) / (inputMax - inputMin));
    if (clamp) {
        // For a reversed output range, outputMax is the low bound.
        if (outputMax < outputMin) {
            if (out < outputMax) out = outputMax;
            else if (out > outputMin) out = outputMin;
        } else {
            if (out > outputMax) out = outputMax;
            else if (out < outputMin) out = outputMin;
        }
    }
    return out;
}

float ofClamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
}

int ofNextPow2(int a) {
    // Doubles from 1: for a = 5, p goes 1, 2, 4, 8 and 8 is returned.
    int p = 1;
    while (p < a) p <<= 1;
    return p;
}

namespace {

// Perlin's permutation of 0..255, repeated so that index sums need no wrap.
constexpr uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// Masking with 255 keeps any int in range, negatives included: perm(-1) reads entry 255.
inline int perm(int i) { return kPermutation[i & 255]; }

inline int fastFloor(float x) {
    // The cast truncates toward zero, so negatives step down one: -1.5 casts to -1 and becomes -2,
    // while -2.0 stays -2.
    int i = static_cast<int>(x);
    return x < static_cast<float>(i) ? i - 1 : i;
}

inline float grad1(int hash, float x) {
    // The low three bits give a gradient of magnitude 1 to 8 and bit 3 gives its sign: hash 13
    // gives -6 * x.
    int h = hash & 15;
    float g = 1.0f + static_cast<float>(h & 7);
    if (h & 8) g = -g;
    return g * x;
}

inline float grad2(int hash, float x, float y) {
    int h = hash & 7;
    // Bit 2 picks which coordinate gets weight 1 and which gets weight 2; bits 0 and 1 negate
    // them. For example, h = 5 gives -y + 2x.
    float u = h < 4 ? x : y;
    float v = h < 4 ? y : x;
    return ((h & 1) ? -u : u) + ((h & 2) ? -2.0f * v : 2.0f * v);
}

}  // namespace

float ofSignedNoise(float x) {
    int i0 = fastFloor(x);
    int i1 = i0 + 1;
    // At a whole-number x, x0 is 0 and x1 is -1, so both terms below vanish.
    float x0 = x - static_cast<float>(i0);
    float x1 = x0 - 1.0f;

    float t0 = 1.0f - x0 * x0;
    t0 *= t0;
    float n0 = t0 * t0 * grad1(perm(i0), x0);

    float t1 = 1.0f - x1 * x1;
    t1 *= t1;
    float n1 = t1 * t1 * grad1(perm(i1), x1);

    return 0.25f * (n0 + n1);
}

float ofSignedNoise(float x, float y) {
    constexpr float F2 = 0.366025403f;  // (sqrt(3) - 1) / 2
    constexpr float G2 = 0.211324865f;  // (3 - sqrt(3)) / 6

    // Skewing by F2 turns the triangle grid into square cells that flooring can find; subtracting
    // t unskews the cell origin to give x0 and y0.
    float s = (x + y) * F2;
    int i = fastFloor(x + s);
    int j = fastFloor(y + s);
    float t = static_cast<float>(i + j) * G2;
    float x0 = x - (static_cast<float>(i) - t);
    float y0 = y - (static_cast<float>(j) - t);

    // The middle corner is (1, 0) below the diagonal, where x0 > y0, and (0, 1) otherwise.
    int i1 = x0 > y0 ? 1 : 0;
    int j1 = x0 > y0 ? 0 : 1;
    float x1 = x0 - static_cast<float>(i1) + G2;
    float y1 = y0 - static_cast<float>(j1) + G2;
    float x2 = x0 - 1.0f + 2.0f * G2;
    float y2 = y0 - 1.0f + 2.0f * G2;

    auto corner = [](float cx, float cy, int hash) {
        // A corner adds (0.5 - d²)^4 times its gradient, and nothing beyond a distance of
        // sqrt(0.5).
        float c = 0.5f - cx * cx - cy * cy;
        if (c < 0.0f) return 0.0f;
        c *= c;
        return c * c * grad2(hash, cx, cy);
    };
    float n0 = corner(x0, y0, perm(i + perm(j)));
    float n1 = corner(x1, y1, perm(i + i1 + perm(j + j1)));
    float n2 = corner(x2, y2, perm(i + 1 + perm(j + 1)));
    return 40.0f * (n0 + n1 + n2);
}

float ofNoise(float x) { return ofSignedNoise(x) * 0.5f + 0.5f; }
float ofNoise(float x, float y) { return ofSignedNoise(x, y) * 0.5f + 0.5f; }
