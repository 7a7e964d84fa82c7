#pragma once
// A sound decoded whole into memory, in the mixer's format: interleaved
// stereo float frames at the mixer's rate. Immutable once built, so the output
// thread may read it while the main thread owns it; only the main thread
// ever releases one (see Mixer).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace of::kit {

class Sample {
public:
    Sample(std::string name, int rate, std::vector<float> frames);

    // Any thread.
    const std::string& name() const { return name_; }
    int rate() const { return rate_; }
    int64_t frameCount() const { return static_cast<int64_t>(frames_.size() / 2); }
    const float* frames() const { return frames_.data(); }

private:
    std::string name_;
    int rate_;
    std::vector<float> frames_;
};

// Files whose decoded form would pass this are refused, so a huge or lying
// header cannot exhaust the machine's memory.
inline constexpr uint64_t kMaxDecodedBytes = uint64_t{1} << 30;

// Decodes a whole file at mixerRate: mono is spread to both sides, more than
// two channels keep the first two, other rates are converted. Gives nullptr
// for a missing, non-audio, truncated, empty, unsupported or too large file,
// and for anything but a regular file (or a link to one): a FIFO, directory,
// device or socket is refused without being read or waited on.
// Any thread; blocks on regular-file I/O and decoding only.
std::shared_ptr<Sample> decodeSampleFile(const std::string& path, int mixerRate);

// The same from bytes in memory, through the same decoding path.
// Any thread; does not block beyond the decoding itself.
std::shared_ptr<Sample> decodeSample(std::span<const unsigned char> bytes, int mixerRate,
                                     std::string name = {});

}  // namespace of::kit
