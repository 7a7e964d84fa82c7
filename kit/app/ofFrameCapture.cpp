/*
 * Checks that a frame exists and that the requested size matches the window's, then hands the copy
 * to that frame.
 */
#include "ofFrameCapture.h"

#include "GlFrame.h"
#include "ofAppRunner.h"

namespace of::kit {

bool readFramePixels(void* dst, int width, int height, std::size_t stride, PixelOrder order) {
    GlFrame* frame = currentFrame();
    if (!frame || width <= 0 || height <= 0) return false;
    if (width != ofGetWidth() || height != ofGetHeight()) return false;
    return frame->read(dst, width, height, stride, order);
}

}  // namespace of::kit
