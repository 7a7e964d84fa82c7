#pragma once
// The way out when no device takes the sound: a thread that renders the mixer
// one buffer at a time on the real-time clock and drops the sound, so
// positions, looping and the spectrum go on as with a device.
//
// Beside a device output it waits in standby and stands in only while that
// output stalls: once the output has pulled the mixer, a pause of kStallSeconds
// without a pull makes the sink render in its place until the output pulls
// again. Without an output (none found, or lost) it stands in all the time.

#include <atomic>
#include <thread>
#include <vector>

namespace of::kit {

class Mixer;

class SilentSink {
public:
    static constexpr double kStallSeconds = 0.5;

    // Main thread. Starts the sink's thread at once; watching tells whether
    // an output renders the mixer (see setWatching).
    SilentSink(Mixer& mixer, int framesPerBuffer, bool watching);
    // Main thread; blocks until the sink's thread has ended (at most one buffer).
    ~SilentSink();
    SilentSink(const SilentSink&) = delete;
    SilentSink& operator=(const SilentSink&) = delete;

    // Main thread. True: an output pulls the mixer, stand in only while it
    // stalls (a new output ends a stand-in with its first pull). False: stand
    // in from the next buffer on.
    void setWatching(bool watching) { watching_.store(watching, std::memory_order_release); }
    // Any thread. Whether the sink renders the mixer now.
    bool standingIn() const { return standingIn_.load(std::memory_order_acquire); }
    // Any thread. Whether it does so for an output that stopped pulling (not
    // for one that is not there, or has not pulled yet since it came).
    bool coveringStall() const { return coveringStall_.load(std::memory_order_acquire); }
    // Any thread.
    double latencySeconds() const;

private:
    void run();

    Mixer& mixer_;
    const int frames_;
    // The sink's thread only.
    std::vector<float> buffer_;
    // Written by the main thread, read by the sink's.
    std::atomic<bool> running_{true};
    std::atomic<bool> watching_;
    // Written by the sink's thread, read by any.
    std::atomic<bool> standingIn_{false};
    std::atomic<bool> coveringStall_{false};
    std::thread thread_;
};

}  // namespace of::kit
