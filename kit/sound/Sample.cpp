#include "Sample.h"

#include <samplerate.h>
#include <sndfile.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace of::kit {

Sample::Sample(std::string name, int rate, std::vector<float> frames)
    : name_(std::move(name)), rate_(rate), frames_(std::move(frames)) {}

namespace {

struct CloseFile {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using FileHandle = std::unique_ptr<SNDFILE, CloseFile>;

// libsndfile quietly shortens a data chunk that runs past the end of the file;
// its log is the only place that tells, as "data : <header size> (should be <real size>)".
bool dataChunkTruncated(SNDFILE* file) {
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
    for (const char* line = log; *line;) {
        const char* end = std::strchr(line, '\n');
        if (!end) end = line + std::strlen(line);
        std::string_view text(line, static_cast<size_t>(end - line));
        text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));  // AIFF indents its chunks
        const bool sizeLine = text.starts_with("data :") || text.starts_with("SSND :");
        if (sizeLine && text.find("(should be") != std::string_view::npos) return true;
        line = *end ? end + 1 : end;
    }
    return false;
}

// Reads every frame as stereo: mono to both sides, only the first two of more.
// Room grows with the frames actually read, not with what the header claims,
// so a short file with a lying header costs little; false when the file
// holds fewer frames than it claims.
bool readStereo(SNDFILE* file, const SF_INFO& info, std::vector<float>& stereo) {
    constexpr sf_count_t kChunk = 4096;
    constexpr sf_count_t kReserved = sf_count_t{1} << 20;
    const int channels = info.channels;
    std::vector<float> chunk(static_cast<size_t>(kChunk * channels));
    stereo.clear();
    stereo.reserve(static_cast<size_t>(std::min(info.frames, kReserved)) * 2);
    sf_count_t done = 0;
    while (done < info.frames) {
        const sf_count_t want = std::min(kChunk, info.frames - done);
        const sf_count_t got = sf_readf_float(file, chunk.data(), want);
        if (got <= 0) return false;
        if (static_cast<uint64_t>(done + got) * 2 * sizeof(float) > kMaxDecodedBytes) return false;
        stereo.resize(static_cast<size_t>(done + got) * 2);
        float* out = stereo.data() + done * 2;
        for (sf_count_t i = 0; i < got; ++i) {
            const float* in = chunk.data() + i * channels;
            out[2 * i] = in[0];
            out[2 * i + 1] = channels == 1 ? in[0] : in[1];
        }
        done += got;
    }
    return true;
}

bool resample(std::vector<float>& stereo, int fromRate, int toRate, int64_t outFrames) {
    std::vector<float> converted(static_cast<size_t>(outFrames) * 2 + 64, 0.0f);
    SRC_DATA data{};
    data.data_in = stereo.data();
    data.data_out = converted.data();
    data.input_frames = static_cast<long>(stereo.size() / 2);
    data.output_frames = static_cast<long>(converted.size() / 2);
    data.src_ratio = static_cast<double>(toRate) / fromRate;
    data.end_of_input = 1;
    if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 2) != 0) return false;
    // The converter may give a frame more or less; the length follows the ratio.
    converted.resize(static_cast<size_t>(outFrames) * 2, 0.0f);
    stereo = std::move(converted);
    return true;
}

// libsndfile hands MPEG audio to libmpg123, which writes its complaints about
// a damaged stream straight to stderr, so a refused file would print more than
// its one error line. The kit takes no MPEG audio: such a stream starts with
// an ID3 tag or a frame sync, or is the encoding inside another container.
bool looksLikeMpeg(std::span<const unsigned char> head) {
    if (head.size() >= 3 && std::memcmp(head.data(), "ID3", 3) == 0) return true;
    return head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
}

bool mpegEncoded(const SF_INFO& info) {
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    return encoding == SF_FORMAT_MPEG_LAYER_I || encoding == SF_FORMAT_MPEG_LAYER_II ||
           encoding == SF_FORMAT_MPEG_LAYER_III;
}

std::shared_ptr<Sample> decodeOpened(SNDFILE* file, const SF_INFO& info, int mixerRate, std::string name) {
    if (info.frames <= 0 || info.channels <= 0 || info.samplerate <= 0) return nullptr;
    if (mpegEncoded(info)) return nullptr;
    if (dataChunkTruncated(file)) return nullptr;
    const double ratio = static_cast<double>(mixerRate) / info.samplerate;
    if (!src_is_valid_ratio(ratio)) return nullptr;
    const double outFrames = std::round(static_cast<double>(info.frames) * ratio);
    const double largest = static_cast<double>(std::max<sf_count_t>(info.frames, 1)) * std::max(ratio, 1.0);
    if (outFrames < 1 || largest * 2 * sizeof(float) > static_cast<double>(kMaxDecodedBytes)) return nullptr;

    std::vector<float> stereo;
    if (!readStereo(file, info, stereo)) return nullptr;
    if (info.samplerate != mixerRate &&
        !resample(stereo, info.samplerate, mixerRate, static_cast<int64_t>(outFrames)))
        return nullptr;
    return std::make_shared<Sample>(std::move(name), mixerRate, std::move(stereo));
}

// libsndfile's virtual I/O over a read-only byte span.
struct MemorySource {
    std::span<const unsigned char> bytes;
    sf_count_t position = 0;

    static MemorySource& of(void* user) { return *static_cast<MemorySource*>(user); }
    static sf_count_t length(void* user) { return static_cast<sf_count_t>(of(user).bytes.size()); }
    static sf_count_t seek(sf_count_t offset, int whence, void* user) {
        MemorySource& s = of(user);
        sf_count_t base = whence == SEEK_CUR ? s.position : whence == SEEK_END ? length(user) : 0;
        const sf_count_t target = base + offset;
        if (target < 0 || target > length(user)) return -1;
        s.position = target;
        return s.position;
    }
    static sf_count_t read(void* dest, sf_count_t count, void* user) {
        MemorySource& s = of(user);
        const sf_count_t n = std::clamp<sf_count_t>(length(user) - s.position, 0, count);
        if (n > 0) std::memcpy(dest, s.bytes.data() + s.position, static_cast<size_t>(n));
        s.position += n;
        return n;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* user) { return of(user).position; }
};

// Opens path for reading only if it is a regular file (or a link to one),
// never waiting: a FIFO without a writer, a device or a socket under a
// sample's name would otherwise hold the caller for good. -1 otherwise.
int openRegularFile(const std::string& path) {
    struct stat before {};
    if (stat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode)) return -1;
    // O_NONBLOCK: the name may have been swapped for a FIFO since the stat.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::shared_ptr<Sample> decodeSampleFile(const std::string& path, int mixerRate) {
    const int fd = openRegularFile(path);
    if (fd < 0) return nullptr;
    struct CloseDescriptor {
        int fd;
        ~CloseDescriptor() { close(fd); }
    } closer{fd};
    unsigned char head[3] = {};
    const ssize_t got = pread(fd, head, sizeof head, 0);
    if (looksLikeMpeg({head, got > 0 ? static_cast<size_t>(got) : 0})) return nullptr;
    SF_INFO info{};
    // The descriptor stays ours: closed by closer, after the handle.
    FileHandle file(sf_open_fd(fd, SFM_READ, &info, SF_FALSE));
    if (!file) return nullptr;
    return decodeOpened(file.get(), info, mixerRate, path);
}

std::shared_ptr<Sample> decodeSample(std::span<const unsigned char> bytes, int mixerRate, std::string name) {
    if (looksLikeMpeg(bytes)) return nullptr;
    MemorySource source{bytes};
    SF_VIRTUAL_IO io{&MemorySource::length, &MemorySource::seek, &MemorySource::read,
                     &MemorySource::write, &MemorySource::tell};
    SF_INFO info{};
    FileHandle file(sf_open_virtual(&io, SFM_READ, &info, &source));
    if (!file) return nullptr;
    return decodeOpened(file.get(), info, mixerRate, std::move(name));
}

}  // namespace of::kit
