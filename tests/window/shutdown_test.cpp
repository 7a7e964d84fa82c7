// The end of ofRunApp in the kit's order: the application object is
// destroyed, then the sound library closes, then the font library, and the
// window goes last.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShutdownSteps.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofTrueTypeFont.h"

namespace {

std::vector<std::string> seen;
const ofTrueTypeFont* outliving = nullptr;

std::string fonts() { return outliving->isLoaded() ? "fonts open" : "fonts closed"; }

class OneFrameApp : public ofBaseApp {
public:
    ~OneFrameApp() override { seen.push_back("app deleted, " + fonts()); }
    void setup() override { font.load("sans-serif", 8); }
    void update() override { ofRequestClose(); }

private:
    ofTrueTypeFont font;  // the application's own font ends with it
};

void soundStage() { seen.push_back("sound stage, " + fonts() + (ofGetWidth() > 0 ? ", window open" : "")); }

}  // namespace

TEST(Shutdown, TheApplicationThenTheSoundThenTheFontsThenTheWindow) {
    ofTrueTypeFont font;
    ASSERT_TRUE(font.load("sans-serif", 8));
    outliving = &font;
    ofSetupOpenGL(320, 240, OF_WINDOW);
    of::kit::addShutdownStep(of::kit::ShutdownStage::SoundLibrary, soundStage);

    EXPECT_EQ(ofRunApp(new OneFrameApp), 0);

    EXPECT_EQ(seen, (std::vector<std::string>{"app deleted, fonts open", "sound stage, fonts open, window open"}));
    EXPECT_FALSE(font.isLoaded()) << "the font library is still open";
    EXPECT_EQ(ofGetWidth(), 0) << "the window is still open";
}
