// Loading and decoding: the two real samples, broken files and their one
// error line, channel and rate conversion, decoding from memory.

#include "Sample.h"
#include "SoundTestSupport.h"
#include "ofDataPath.h"
#include "ofSoundPlayer.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>

using namespace soundtest;
namespace sound = of::kit::sound;

namespace {

constexpr int kRate = 48000;

std::string errorLine(const std::string& path) {
    return "[ error ] ofFmodSoundPlayer: loadSound(): could not load \"" + path + "\"\n";
}

class Loading : public testing::Test {
protected:
    void SetUp() override { sound::startForTests(kRate); }
    void TearDown() override {
        ofSoundShutdown();
        of::kit::setDataFolder("");
    }
    TempFolder folder;
};

struct RealSample {
    const char* name;
    int64_t framesAt44100;
};

class RealSamples : public testing::TestWithParam<RealSample> {};

TEST_P(RealSamples, DecodeWholeAtTheMixerRateAndLoopWithoutAClick) {
    const std::string path = std::string(TEST_BIN_DIR) + "/data/" + GetParam().name;
    const auto native = of::kit::decodeSampleFile(path, 44100);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->frameCount(), GetParam().framesAt44100);
    const auto converted = of::kit::decodeSampleFile(path, kRate);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->frameCount(), GetParam().framesAt44100 * kRate / 44100);

    // The jump from the last frame to the first is no larger than the steps
    // that the sound makes inside itself.
    const float* f = native->frames();
    const int64_t n = native->frameCount();
    std::vector<float> steps;
    for (int64_t i = 1; i < n; ++i) steps.push_back(std::abs(f[2 * i] - f[2 * (i - 1)]));
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 999 / 1000, steps.end());
    const float typical = steps[steps.size() * 999 / 1000];
    EXPECT_LE(std::abs(f[0] - f[2 * (n - 1)]), typical);
    EXPECT_LE(std::abs(f[1] - f[2 * (n - 1) + 1]), typical);
}

INSTANTIATE_TEST_SUITE_P(Samples, RealSamples,
                         testing::Values(RealSample{"glitchloop01.wav", 4 * 44100},
                                         RealSample{"glitchT2.wav", 2 * 44100}),
                         [](const auto& info) {
                             const std::string name = info.param.name;
                             return name.substr(0, name.find('.'));
                         });

TEST_F(Loading, BothSamplesLoadFromTheDataFolderSilently) {
    of::kit::setDataFolder(std::string(TEST_BIN_DIR) + "/data");
    ofSoundPlayer loop, glitch;
    bool loaded = false;
    const Console console = captureConsole([&] { loaded = loop.load("glitchloop01.wav") && glitch.load("glitchT2.wav"); });
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(loop.isLoaded() && glitch.isLoaded());
    EXPECT_EQ(console.out, "");
    EXPECT_EQ(console.err, "");
    // The two are clearly different sounds.
    const auto a = of::kit::decodeSampleFile(ofToDataPath("glitchloop01.wav"), 44100);
    const auto b = of::kit::decodeSampleFile(ofToDataPath("glitchT2.wav"), 44100);
    EXPECT_NE(a->frameCount(), b->frameCount());
}

// Each broken file: false, and exactly the one error line on stderr.
TEST_F(Loading, BrokenFilesGiveOneErrorLineWithTheResolvedPath) {
    of::kit::setDataFolder(folder.path());
    writeWav(folder.file("good.wav"), stereoSine(440, 0.5, 4800, kRate), 2, kRate, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string good = readFile(folder.file("good.wav"));
    auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder.file(name), std::ios::binary) << bytes;
    };
    put("empty.wav", "");
    put("text.wav", "This is not a sound, only some words.\n");
    put("cut-header.wav", good.substr(0, 30));
    put("cut-data.wav", good.substr(0, good.size() / 2));
    // 8-bit mono at 200 Hz: small on disk, but 240 times as many frames at
    // the mixer's rate: 2.3 GiB decoded.
    {
        std::vector<float> quiet(1200000, 0.0f);
        writeWav(folder.file("huge.wav"), quiet, 1, 200, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    }
    for (const char* name : {"missing.wav", "empty.wav", "text.wav", "cut-header.wav", "cut-data.wav", "huge.wav"}) {
        ofSoundPlayer player;
        bool loaded = true;
        const Console console = captureConsole([&] { loaded = player.load(name); });
        EXPECT_FALSE(loaded) << name;
        EXPECT_FALSE(player.isLoaded()) << name;
        EXPECT_EQ(console.err, errorLine(folder.file(name))) << name;
        EXPECT_EQ(console.out, "") << name;
    }
    ofSoundPlayer player;
    EXPECT_TRUE(player.load("good.wav"));
}

// Names that are not regular files: refused at once with the same one line as
// a missing file, so set-up goes on. A FIFO without a writer would hold a
// blocking open for good. A link to a regular file still loads.
TEST_F(Loading, OnlyRegularFilesAreOpened) {
    of::kit::setDataFolder(folder.path());
    writeWav(folder.file("good.wav"), stereoSine(440, 0.5, 4800, kRate), 2, kRate);
    struct NotAFile {
        const char* name;
        std::function<bool(const std::string& path)> make;
    };
    auto fifo = [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; };
    auto link = [](const char* target) {
        return [target](const std::string& path) { return symlink(target, path.c_str()) == 0; };
    };
    int socketFd = -1;
    const NotAFile cases[] = {
        {"fifo.wav", fifo},
        {"folder.wav", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }},
        {"zero-device.wav", link("/dev/zero")},
        {"null-device.wav", link("/dev/null")},
        {"socket.wav",
         [&](const std::string& path) {
             socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (socketFd < 0 || path.size() >= sizeof address.sun_path) return false;
             std::copy(path.begin(), path.end(), address.sun_path);
             return bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         }},
        {"link-to-fifo.wav", [&](const std::string& path) { return fifo(folder.file("target-fifo")) &&
                                                                 link("target-fifo")(path); }},
        {"dangling-link.wav", link("nowhere.wav")},
    };
    for (const NotAFile& c : cases) {
        ASSERT_TRUE(c.make(folder.file(c.name))) << c.name << ": " << std::strerror(errno);
        ofSoundPlayer player;
        bool loaded = true;
        const Console console = captureConsole([&] { loaded = player.load(c.name); });
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_FALSE(player.isLoaded()) << c.name;
        EXPECT_EQ(console.err, errorLine(folder.file(c.name))) << c.name;
        EXPECT_EQ(console.out, "") << c.name;
    }
    if (socketFd >= 0) close(socketFd);

    ASSERT_EQ(symlink("good.wav", folder.file("link-to-good.wav").c_str()), 0);
    ofSoundPlayer player;
    const Console console = captureConsole([&] { EXPECT_TRUE(player.load("link-to-good.wav")); });
    EXPECT_EQ(console.err, "");
    EXPECT_TRUE(player.isLoaded());
}

// A FLAC file whose header claims `frames` frames, keeping only its first
// `keep` bytes (all when 0).
std::string flacClaiming(const TempFolder& folder, uint64_t frames, size_t keep) {
    writeWav(folder.file("real.flac"), stereoSine(440, 0.5, 4800, kRate), 2, kRate, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    std::string bytes = readFile(folder.file("real.flac"));
    // "fLaC", the STREAMINFO block's header, then 10 bytes of block and frame
    // sizes; the 36-bit total sample count ends the next 8 bytes.
    if (bytes.size() < 42 || bytes.compare(0, 4, "fLaC") != 0) return {};
    uint64_t packed = 0;
    for (int i = 0; i < 8; ++i) packed = packed << 8 | static_cast<unsigned char>(bytes[18 + i]);
    packed = (packed & ~((uint64_t{1} << 36) - 1)) | frames;
    for (int i = 7; i >= 0; --i, packed >>= 8) bytes[18 + i] = static_cast<char>(packed & 0xff);
    if (keep > 0) {
        bytes[4] = static_cast<char>(bytes[4] | 0x80);  // STREAMINFO becomes the last metadata block
        bytes.resize(keep);
    }
    return bytes;
}

// The growth of this process's peak resident memory, in MiB, while decoding
// the file; measured in a child, so that nothing else of the tests counts.
int peakGrowthDecoding(const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        auto peakKiB = [] {
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
            return 0L;
        };
        // Resets the peak to what is resident now.
        const int clear = open("/proc/self/clear_refs", O_WRONLY);
        const bool reset = clear >= 0 && write(clear, "5", 1) == 1;
        if (clear >= 0) close(clear);
        const long before = peakKiB();
        const bool decoded = of::kit::decodeSampleFile(path, kRate) != nullptr;
        const long growth = (peakKiB() - before) / 1024;
        _exit(!reset ? 250 : decoded ? 251 : static_cast<int>(std::min(growth, 249L)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// 33.5 M frames claimed (268 MB decoded, within the limit) by a 42-byte
// file with no audio, or by a short one: refused as soon as the frames run
// out, having taken room only for what was read.
TEST_F(Loading, AHeaderClaimingFramesItLacksIsRefusedWithoutTakingTheirMemory) {
    of::kit::setDataFolder(folder.path());
    constexpr uint64_t kClaimed = uint64_t{1} << 25;
    for (size_t keep : {size_t{42}, size_t{0}}) {
        const std::string name = keep ? "no-audio.flac" : "short.flac";
        const std::string bytes = flacClaiming(folder, kClaimed, keep);
        ASSERT_FALSE(bytes.empty());
        std::ofstream(folder.file(name), std::ios::binary) << bytes;
        SF_INFO info{};
        SNDFILE* file = sf_open(folder.file(name).c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << name << ": libsndfile takes the header";
        EXPECT_EQ(static_cast<uint64_t>(info.frames), kClaimed) << name;
        sf_close(file);

        ofSoundPlayer player;
        bool loaded = true;
        const Console console = captureConsole([&] { loaded = player.load(name); });
        EXPECT_FALSE(loaded) << name;
        EXPECT_EQ(console.err, errorLine(folder.file(name))) << name;
        EXPECT_EQ(console.out, "") << name;
        const int growth = peakGrowthDecoding(folder.file(name));
        EXPECT_NE(growth, 250) << "no way to reset the peak memory";
        EXPECT_NE(growth, 251) << name << " was decoded";
        EXPECT_LT(growth, 16) << name << ": MiB of peak memory";
    }
}

TEST_F(Loading, BothSamplesMissingGiveTwoLinesInOrder) {
    of::kit::setDataFolder(folder.path());
    ofSoundPlayer loop, glitch;
    const Console console = captureConsole([&] {
        loop.load("glitchloop01.wav");
        glitch.load("glitchT2.wav");
    });
    EXPECT_EQ(console.err, errorLine(folder.file("glitchloop01.wav")) + errorLine(folder.file("glitchT2.wav")));
    EXPECT_EQ(console.out, "");
}

TEST_F(Loading, MonoAtAnotherRateBecomesStereoAtTheMixerRate) {
    constexpr int kFrom = 22050;
    std::vector<float> sine(kFrom);  // one second of 1 kHz at half scale
    for (int i = 0; i < kFrom; ++i) sine[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / kFrom));
    writeWav(folder.file("mono.wav"), sine, 1, kFrom);
    const auto sample = of::kit::decodeSampleFile(folder.file("mono.wav"), kRate);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->rate(), kRate);
    EXPECT_EQ(sample->frameCount(), kRate);
    const float* f = sample->frames();
    double worst = 0.0;
    for (int i = kRate / 4; i < kRate * 3 / 4; ++i) {
        EXPECT_EQ(f[2 * i], f[2 * i + 1]);
        worst = std::max(worst, std::abs(f[2 * i] - 0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / kRate)));
    }
    EXPECT_LT(worst, 0.01);  // the same tone, in time
}

TEST_F(Loading, MoreThanTwoChannelsKeepTheFirstTwo) {
    std::vector<float> quad;
    for (int i = 0; i < 100; ++i) quad.insert(quad.end(), {0.25f, -0.5f, 0.9f, 0.75f});
    writeWav(folder.file("quad.wav"), quad, 4, kRate);
    const auto sample = of::kit::decodeSampleFile(folder.file("quad.wav"), kRate);
    ASSERT_TRUE(sample);
    ASSERT_EQ(sample->frameCount(), 100);
    EXPECT_EQ(sample->frames()[2 * 50], 0.25f);
    EXPECT_EQ(sample->frames()[2 * 50 + 1], -0.5f);
}

TEST_F(Loading, DecodingFromMemoryMatchesTheFile) {
    writeWav(folder.file("ramp.wav"), stereoRamp(777), 2, kRate);
    const std::string bytes = readFile(folder.file("ramp.wav"));
    const auto fromFile = of::kit::decodeSampleFile(folder.file("ramp.wav"), kRate);
    const auto fromMemory = of::kit::decodeSample(
        {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, kRate);
    ASSERT_TRUE(fromFile && fromMemory);
    ASSERT_EQ(fromMemory->frameCount(), 777);
    EXPECT_TRUE(std::equal(fromFile->frames(), fromFile->frames() + 2 * 777, fromMemory->frames()));
    const std::string cut = bytes.substr(0, bytes.size() - 100);
    EXPECT_FALSE(of::kit::decodeSample({reinterpret_cast<const unsigned char*>(cut.data()), cut.size()}, kRate));
}

}  // namespace
