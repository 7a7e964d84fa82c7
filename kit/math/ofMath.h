#pragma once
// Scalar helpers of the kit: range mapping, clamping and simplex noise.
// Pure functions, safe on any thread.

// Maps value from [inputMin, inputMax] onto [outputMin, outputMax] in single
// precision: outputMin + (outputMax - outputMin) * ((value - inputMin) / (inputMax - inputMin)).
// An empty input range gives outputMin. With clamp the result stays inside the output range.
float ofMap(float value, float inputMin, float inputMax, float outputMin, float outputMax, bool clamp = false);

float ofClamp(float value, float min, float max);

// Simplex noise, mapped from [-1, 1] to [0, 1] as 0.5 * n + 0.5.
// The one-dimensional noise is exactly 0.5 at every whole-number x.
float ofNoise(float x);
float ofNoise(float x, float y);

// Signed simplex noise in about [-1, 1].
float ofSignedNoise(float x);
float ofSignedNoise(float x, float y);

// The smallest power of two not below a (1 for a <= 1).
int ofNextPow2(int a);
