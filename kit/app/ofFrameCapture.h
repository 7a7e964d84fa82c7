#pragma once
// Read-back of the picture drawn so far in the current frame, for publishers.
// Main thread only, with the window's GL context current.

#include <cstddef>

namespace of::kit {

enum class PixelOrder { BGRA, RGBA };

// Copies width x height pixels of the current frame into dst, top row first,
// rows stride bytes apart, four bytes per pixel in the given order. The size
// must be the frame's (ofGetWidth x ofGetHeight). Returns false when there is
// no frame to read (no window, or a zero size).
bool readFramePixels(void* dst, int width, int height, std::size_t stride, PixelOrder order);

}  // namespace of::kit
