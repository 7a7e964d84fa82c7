/*
 * Builds ofApp over storage filled with 0xAB and checks that value-initialisation alone gives null
 * pointers, a zero band count, zero scales, translations and style origins, and unloaded samples.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "ofApp.h"

namespace {

// The application object must start zeroed even over dirty storage: main
// value-initialises it, and nothing but set-up gives its members values.
TEST(AppObject, ValueInitialisedOverDirtyStorageIsAllZero) {
    // The test supplies its own storage so it can pre-fill the bytes; any member left
    // uninitialised then shows 0xAB bytes instead of a lucky zero.
    alignas(ofApp) unsigned char storage[sizeof(ofApp)];
    std::memset(storage, 0xAB, sizeof storage);
    // The empty parentheses request value-initialisation, which is the form the check depends on.
    ofApp* app = new (storage) ofApp();

    EXPECT_EQ(app->waveformCanvas, nullptr);
    EXPECT_EQ(app->waveformCanvas2, nullptr);
    EXPECT_EQ(app->spectrumCanvas, nullptr);
    EXPECT_EQ(app->spectrumCanvas2, nullptr);
    EXPECT_EQ(app->graphCanvas, nullptr);
    EXPECT_EQ(app->noiseBuffer, nullptr);
    EXPECT_EQ(app->movingGraph, nullptr);
    EXPECT_EQ(app->bands, nullptr);
    EXPECT_EQ(app->bandCount, 0);
    const float values[] = {
        app->scale1, app->translateX1, app->translateY1, app->style1.originX, app->style1.originY,
        app->scale2, app->translateX2, app->translateY2, app->style2.originX, app->style2.originY,
        app->scale3, app->translateX3, app->translateY3, app->style3.originX, app->style3.originY,
        app->scale4, app->translateX4, app->translateY4, app->style4.originX, app->style4.originY,
    };
    for (float v : values) EXPECT_EQ(v, 0.0f);
    EXPECT_FALSE(app->loopSound.isLoaded());
    EXPECT_FALSE(app->glitchSound.isLoaded());

    // Placement new needs an explicit destructor call; the stack storage itself is not freed.
    app->~ofApp();
}

}  // namespace
