// Label fonts found through fontconfig and measured with FreeType.

#include <gtest/gtest.h>

#include "ofTrueTypeFont.h"
#include "ofxUI.h"

// The panel header's height must equal the ink height of "1" in the size-8 sans-serif font, so the
// header follows the measured glyph rather than the point size; the check against 8 keeps the
// measure within the nominal size.
TEST(Fonts, HeaderIsAsHighAsTheInkOfOneInTheMediumFont) {
    ofTrueTypeFont medium;
    ASSERT_TRUE(medium.load("sans-serif", 8));
    const float one = medium.stringHeight("1");
    EXPECT_GT(one, 0);
    EXPECT_LE(one, 8);
    ofxUISuperCanvas panel("", 1);
    EXPECT_FLOAT_EQ(panel.getCanvasTitle()->getRect()->height, one);
}

TEST(Fonts, LargerSizesMeasureLarger) {
    float heights[3];
    float widths[3];
    const int sizes[3] = {6, 8, 10};
    for (int i = 0; i < 3; ++i) {
        ofTrueTypeFont font;
        ASSERT_TRUE(font.load("sans-serif", sizes[i]));
        heights[i] = font.stringHeight("1");
        widths[i] = font.stringWidth("111");
    }
    EXPECT_LT(heights[0], heights[1]);
    EXPECT_LT(heights[1], heights[2]);
    EXPECT_LT(widths[0], widths[1]);
    EXPECT_LT(widths[1], widths[2]);
    ofTrueTypeFont font;
    ASSERT_TRUE(font.load("sans-serif", 10));
    EXPECT_EQ(font.stringHeight(" "), 0);  // a blank has no ink
    // The descender of "g" reaches below the baseline, so measuring ink makes "1g" taller than
    // "1".
    EXPECT_GT(font.stringHeight("1g"), font.stringHeight("1"));
}

// After ofTrueTypeShutdown, a font loaded earlier reports not loaded and measures 0, and a new
// load still succeeds afterwards.
TEST(Fonts, FontOutlivingTheLibraryIsSafe) {
    ofTrueTypeFont font;
    ASSERT_TRUE(font.load("sans-serif", 8));
    ofTrueTypeShutdown();
    EXPECT_FALSE(font.isLoaded());
    EXPECT_EQ(font.stringHeight("1"), 0);
    ofTrueTypeFont again;  // the library comes back on the next load
    EXPECT_TRUE(again.load("sans-serif", 8));
}
