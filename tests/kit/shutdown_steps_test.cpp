// The kit's shutdown steps: stage by stage, whatever order the modules
// registered in. The registry is shared by the whole process, so each test
// uses steps of its own and looks only at those.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShutdownSteps.h"

namespace {

std::vector<std::string> ran;

void fontsA() { ran.push_back("fontsA"); }
void soundA() { ran.push_back("soundA"); }
void soundB() { ran.push_back("soundB"); }
void twice() { ran.push_back("twice"); }

std::vector<std::string> runOnly(std::initializer_list<const char*> names) {
    ran.clear();
    of::kit::runShutdownSteps();
    std::vector<std::string> mine;
    for (const std::string& r : ran) {
        for (const char* n : names) {
            if (r == n) mine.push_back(r);
        }
    }
    return mine;
}

}  // namespace

using of::kit::ShutdownStage;

TEST(ShutdownSteps, SoundClosesBeforeFontsWhateverTheRegistrationOrder) {
    of::kit::addShutdownStep(ShutdownStage::FontLibrary, fontsA);
    of::kit::addShutdownStep(ShutdownStage::SoundLibrary, soundA);
    of::kit::addShutdownStep(ShutdownStage::SoundLibrary, soundB);
    EXPECT_EQ(runOnly({"fontsA", "soundA", "soundB"}), (std::vector<std::string>{"soundA", "soundB", "fontsA"}));
    // Registered once, they run at every shutdown.
    EXPECT_EQ(runOnly({"fontsA", "soundA", "soundB"}), (std::vector<std::string>{"soundA", "soundB", "fontsA"}));
}

TEST(ShutdownSteps, AStepRegisteredAgainRunsOnce) {
    of::kit::addShutdownStep(ShutdownStage::SoundLibrary, twice);
    of::kit::addShutdownStep(ShutdownStage::SoundLibrary, twice);
    of::kit::addShutdownStep(ShutdownStage::FontLibrary, twice);
    EXPECT_EQ(runOnly({"twice"}), (std::vector<std::string>{"twice"}));
}
