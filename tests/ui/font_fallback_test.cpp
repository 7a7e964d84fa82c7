// Without any font the panels still build, with one warning line.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "ofxUI.h"

TEST(FontFallback, NoFontGivesOneWarningAndAFallbackHeader) {
    // A fontconfig set-up with no font folders; read at the first font call.
    const std::string conf = "/tmp/visualizer-ui-empty-fonts-" + std::to_string(getpid()) + ".conf";
    {
        std::ofstream out(conf);
        out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig></fontconfig>\n";
    }
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);

    testing::internal::CaptureStdout();
    {
        ofxUISuperCanvas first("", 1);
        ofxUISuperCanvas second("", 1);
        EXPECT_FLOAT_EQ(first.getCanvasTitle()->getRect()->height, 8);
        EXPECT_FLOAT_EQ(second.getCanvasTitle()->getRect()->height, 8);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    std::remove(conf.c_str());
    EXPECT_EQ(out, "[warning] ofTrueTypeFont: no font found for \"sans-serif\"\n");
}
