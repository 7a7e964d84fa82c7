// Every seed file of the sound loader's fuzzer, loaded as the program loads
// its samples: "ok-" files load without a word, "bad-" files are refused with
// exactly the one error line. Decoding from memory agrees and stays silent.

#include "Sample.h"
#include "SoundTestSupport.h"
#include "ofDataPath.h"
#include "ofSoundPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace soundtest;
namespace sound = of::kit::sound;

namespace {

constexpr int kRate = 48000;
const std::string kCorpus = std::string(TEST_SOURCE_DIR) + "/fuzz/corpus";

std::vector<std::string> corpusFiles(const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kCorpus)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class Corpus : public testing::Test {
protected:
    void SetUp() override {
        sound::startForTests(kRate);
        of::kit::setDataFolder(kCorpus);
    }
    void TearDown() override {
        ofSoundShutdown();
        of::kit::setDataFolder("");
    }
};

TEST_F(Corpus, HoldsEveryContainerBothWays) {
    for (const char* prefix : {"ok-wav", "ok-aif", "ok-flac", "bad-wav", "bad-aiff", "bad-flac", "bad-mpeg"})
        EXPECT_GE(corpusFiles(prefix).size(), 2u) << prefix;
}

TEST_F(Corpus, GoodFilesLoadSilentlyAtTheMixerRate) {
    for (const std::string& name : corpusFiles("ok-")) {
        const std::string path = kCorpus + "/" + name;
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_TRUE(file) << name;
        sf_close(file);

        ofSoundPlayer player;
        bool loaded = false;
        const Console console = captureConsole([&] { loaded = player.load(name); });
        EXPECT_TRUE(loaded) << name;
        EXPECT_EQ(console.out, "") << name;
        EXPECT_EQ(console.err, "") << name;

        const auto fromFile = of::kit::decodeSampleFile(path, kRate);
        const std::string bytes = readFile(path);
        std::shared_ptr<of::kit::Sample> fromMemory;
        const Console quiet = captureConsole([&] {
            fromMemory = of::kit::decodeSample({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
                                               kRate, name);
        });
        EXPECT_EQ(quiet.out + quiet.err, "") << name;
        ASSERT_TRUE(fromFile && fromMemory) << name;
        EXPECT_EQ(fromMemory->frameCount(),
                  std::llround(static_cast<double>(info.frames) * kRate / info.samplerate))
            << name;
        ASSERT_EQ(fromMemory->frameCount(), fromFile->frameCount()) << name;
        EXPECT_TRUE(std::equal(fromFile->frames(), fromFile->frames() + 2 * fromFile->frameCount(),
                               fromMemory->frames()))
            << name;
        // A real sound, not silence: the files hold a decaying chord.
        float peak = 0.0f;
        for (int64_t i = 0; i < 2 * fromMemory->frameCount(); ++i)
            peak = std::max(peak, std::abs(fromMemory->frames()[i]));
        EXPECT_GT(peak, 0.3f) << name;
        EXPECT_LT(peak, 0.8f) << name;
    }
}

TEST_F(Corpus, BrokenFilesGiveTheOneErrorLineAndNothingElse) {
    for (const std::string& name : corpusFiles("bad-")) {
        ofSoundPlayer player;
        bool loaded = true;
        const Console console = captureConsole([&] { loaded = player.load(name); });
        EXPECT_FALSE(loaded) << name;
        EXPECT_FALSE(player.isLoaded()) << name;
        EXPECT_EQ(console.out, "") << name;
        EXPECT_EQ(console.err, "[ error ] ofFmodSoundPlayer: loadSound(): could not load \"" + kCorpus + "/" +
                                   name + "\"\n")
            << name;

        const std::string bytes = readFile(kCorpus + "/" + name);
        std::shared_ptr<of::kit::Sample> decoded;
        const Console quiet = captureConsole([&] {
            decoded = of::kit::decodeSample({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
                                            kRate, name);
        });
        EXPECT_FALSE(decoded) << name;
        EXPECT_EQ(quiet.out + quiet.err, "") << name;
    }
}

}  // namespace
