#pragma once
// One connection to the PipeWire daemon that outlives the daemon: a thread
// loop, a context and, while a daemon answers, a core. The sound output and
// the frame publisher share one per process (sharedClient()); tests make
// their own, as other programs would.
//
// Contract:
// - The client never makes the main thread wait on the daemon beyond a bound
//   the caller gives (waitForAnswer, roundTrip). Everything that talks to the
//   daemon runs on the client's loop thread, which never waits on it.
// - Connecting: the first attempt starts with the client. While no daemon
//   answers (none at start, or after a loss) it tries again from a timer on
//   its own loop, first after 1/4 s, doubling, at most 2 s apart. An attempt
//   counts once the daemon has answered a round trip.
// - Loss is seen in one place, the core's error event. Each loss reaches the
//   users once: state() reads Lost from that event on, and User::lost() runs
//   on the loop thread right after it.
// - When a daemon answers (again, or for the first time), User::connected()
//   runs with the new core: that is where users create their streams and
//   nodes anew. connections() counts these answers.
// - Users touch PipeWire objects of this client only with the client locked:
//   in their callbacks (the loop thread holds the lock), or on another thread
//   inside a Lock. A pw_stream of a lost core must be destroyed in lost().
// - PipeWire's own log stays silent.
//
// Threads: every function says who may call it. "Any thread" excludes
// nothing; "main thread" means a thread that is not the loop thread and does
// not hold the Lock unless said.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct pw_core;
struct pw_loop;

namespace of::kit::pw {

class Client {
public:
    enum class State {
        Connecting,  // no daemon has answered yet; trying
        Connected,   // a daemon answers; core() is valid
        Lost,        // the daemon went away after answering; trying again
        Closed,      // close() ran
    };

    // What a part of the program that builds on the client is told. Both run
    // on the loop thread with the client locked, and must not block or call
    // back into addUser/removeUser.
    class User {
    public:
        // A daemon answered: create the streams and nodes on `core`. Also
        // called from addUser, on the caller's thread under the lock, when
        // the client is connected already.
        virtual void connected(pw_core* core) = 0;
        // The daemon went away (or the client closes): destroy everything
        // made on the core, now. Called once per connected().
        virtual void lost() = 0;

    protected:
        ~User() = default;
    };

    struct Options {
        const char* applicationName = "visualizer";
        // Loads PipeWire's real-time client configuration (for sound).
        bool realtime = false;
    };

    // Main thread. Starts the loop thread and the first attempt; never waits
    // on the daemon. Without a loop (out of memory, no PipeWire libraries)
    // the client is Closed from the start.
    explicit Client(const Options& options);
    Client() : Client(Options{}) {}
    // Main thread, not locked: close().
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Any thread; never blocks.
    State state() const { return state_.load(std::memory_order_acquire); }
    bool connected() const { return state() == State::Connected; }
    // Any thread; never blocks. How many times a daemon has answered.
    uint64_t connections() const { return connections_.load(std::memory_order_acquire); }
    // Any thread; never blocks. The graph's default rate as the daemon last
    // said ("default.clock.rate"), 0 until it did.
    int clockRate() const { return clockRate_.load(std::memory_order_relaxed); }

    // Main thread, not locked. Waits until the first attempt is over (a
    // daemon answered, or there is no daemon to reach), at most `bound`;
    // returns connected(). Once one wait has run out, later waits return at
    // once: a daemon that is there but does not answer costs one bound.
    bool waitForAnswer(std::chrono::milliseconds bound);

    // Main thread, not locked. Waits, at most `bound`, until the daemon has
    // handled everything this client sent before; false when not connected,
    // when the connection is lost meanwhile, or at the bound.
    bool roundTrip(std::chrono::milliseconds bound);

    // Main thread, not locked. Registers a user; calls its connected() at once
    // when connected. The user must stay alive until removeUser().
    void addUser(User& user);
    // Main thread, not locked. No callback of the user runs after this
    // returns. It does not call lost(): the user destroys its objects itself,
    // inside a Lock, before or after.
    void removeUser(User& user);

    // The client's lock: the loop thread's, recursive. Main thread. Taken
    // only for short, non-blocking work; the loop thread holds it only while
    // it handles an event.
    class Lock {
    public:
        explicit Lock(Client& client);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        Client& client_;
    };

    // With the client locked. The core while connected, else nullptr.
    pw_core* core() const;
    // With the client locked. The loop that the callbacks run on.
    pw_loop* loop() const;

    // Main thread, not locked. The ordered teardown: users still registered
    // are told lost(), the loop thread ends, then the core, the context and
    // the loop go. Never waits on the daemon, so a hung daemon (SIGSTOP)
    // does not hold it. Safe to call twice.
    void close();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::atomic<State> state_{State::Connecting};
    std::atomic<uint64_t> connections_{0};
    std::atomic<int> clockRate_{0};
};

// Main thread. The process's one client, created on first use (the realtime
// configuration, application name "visualizer"). After closeSharedClient()
// the next call creates a new one.
Client& sharedClient();
// Main thread. Closes and frees the shared client, if any. The sound system's
// shutdown calls it, after the application object (and its frame publisher)
// is gone.
void closeSharedClient();

}  // namespace of::kit::pw
