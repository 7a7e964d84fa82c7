#include "PipeWireClient.h"

#include "PipeWireSupport.h"
#include "SpaMacros.h"

#include <pipewire/pipewire.h>
#include <spa/utils/dict.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace of::kit::pw {

namespace {

constexpr int64_t kFirstRetryNanos = 250'000'000;
constexpr int64_t kLongestRetryNanos = 2'000'000'000;

}  // namespace

struct Client::Impl {
    Client& owner;
    pw_thread_loop* threadLoop = nullptr;
    pw_context* context = nullptr;
    spa_source* timer = nullptr;

    // Loop thread, or any thread under the lock.
    pw_core* core = nullptr;       // the connection, or the attempt in flight
    spa_hook coreListener{};
    bool answered = false;         // the daemon answered this core's first round trip
    int answerSeq = 0;
    int lastDoneSeq = 0;
    uint64_t coreNumber = 0;       // which core the round trips belong to
    bool lossPending = false;      // the core's error event came; handled from the timer
    bool firstAttemptOver = false;
    int64_t retryNanos = kFirstRetryNanos;
    std::vector<User*> users;

    explicit Impl(Client& client) : owner(client) {}

    // --- loop thread, or under the lock -----------------------------------

    void arm(int64_t nanos) {
        timespec value{static_cast<time_t>(nanos / SPA_NSEC_PER_SEC), static_cast<long>(nanos % SPA_NSEC_PER_SEC)};
        updateTimer(pw_thread_loop_get_loop(threadLoop), timer, value);
    }

    void disarm() {
        timespec zero{0, 0};
        updateTimer(pw_thread_loop_get_loop(threadLoop), timer, zero);
    }

    void scheduleRetry() {
        arm(retryNanos);
        retryNanos = std::min(retryNanos * 2, kLongestRetryNanos);
    }

    void signal() { pw_thread_loop_signal(threadLoop, false); }

    // Disconnecting only closes our end: it never waits on the daemon.
    void dropCore() {
        if (core == nullptr) return;
        spa_hook_remove(&coreListener);
        pw_core_disconnect(core);
        core = nullptr;
        answered = false;
    }

    // --- loop thread ---------------------------------------------------------

    static void onCoreInfo(void* data, const pw_core_info* info) {
        auto* self = static_cast<Impl*>(data);
        if (info->props == nullptr) return;
        if (const char* rate = spa_dict_lookup(info->props, "default.clock.rate")) {
            const long value = std::strtol(rate, nullptr, 10);
            if (value >= 8000 && value <= 384000)
                self->owner.clockRate_.store(static_cast<int>(value), std::memory_order_relaxed);
        }
    }

    static void onCoreDone(void* data, uint32_t id, int seq) {
        auto* self = static_cast<Impl*>(data);
        if (id != PW_ID_CORE) return;
        self->lastDoneSeq = seq;
        if (!self->answered && seq == self->answerSeq) self->becomeConnected();
        self->signal();
    }

    // The one place where loss is seen: the connection's end comes as -EPIPE
    // on the core. Other errors, on the core too, are about single requests
    // (a bind to a global that went meanwhile gives "unknown resource") and
    // leave the connection as it is. The core cannot be disconnected inside
    // its own event, so the timer handles the loss at once.
    static void onCoreError(void* data, uint32_t, int, int res, const char*) {
        auto* self = static_cast<Impl*>(data);
        if (res != -EPIPE) return;
        // Told at once, so that the errors which the users' own objects get
        // from the same loss can be told apart from failures of their own.
        if (self->answered) self->owner.state_.store(State::Lost, std::memory_order_release);
        self->lossPending = true;
        self->arm(1);
    }

    static void onTimer(void* data, uint64_t) {
        auto* self = static_cast<Impl*>(data);
        if (self->lossPending) {
            self->handleLoss();
        } else if (!self->answered) {
            self->attempt();
        }
    }

    void becomeConnected() {
        answered = true;
        firstAttemptOver = true;
        retryNanos = kFirstRetryNanos;
        disarm();
        owner.connections_.fetch_add(1, std::memory_order_acq_rel);
        owner.state_.store(State::Connected, std::memory_order_release);
        for (User* user : users) user->connected(core);
    }

    void handleLoss() {
        lossPending = false;
        const bool wasConnected = answered;
        if (wasConnected) {
            owner.state_.store(State::Lost, std::memory_order_release);
            retryNanos = kFirstRetryNanos;
            for (User* user : users) user->lost();
        }
        dropCore();
        firstAttemptOver = true;
        scheduleRetry();
        signal();
    }

    // One attempt: connect and ask for a round trip. An attempt still
    // unanswered when the timer comes again is dropped for a new one.
    void attempt() {
        dropCore();
        core = pw_context_connect(context, nullptr, 0);  // fails at once without a daemon's socket
        scheduleRetry();
        if (core == nullptr) {
            firstAttemptOver = true;
            signal();
            return;
        }
        static const pw_core_events events = [] {
            pw_core_events e{};
            e.version = PW_VERSION_CORE_EVENTS;
            e.info = onCoreInfo;
            e.done = onCoreDone;
            e.error = onCoreError;
            return e;
        }();
        addCoreListener(core, &coreListener, &events, this);
        ++coreNumber;
        answerSeq = syncCore(core);
        lastDoneSeq = answerSeq - 1;
    }

    // --- main thread, locked ----------------------------------------------

    // Waits until `done` holds or the deadline passes; false at the deadline.
    template <typename Done>
    bool waitUntil(Done done, std::chrono::milliseconds bound) {
        timespec deadline{};
        pw_thread_loop_get_time(threadLoop, &deadline, static_cast<int64_t>(bound.count()) * SPA_NSEC_PER_MSEC);
        while (!done()) {
            if (pw_thread_loop_timed_wait_full(threadLoop, &deadline) != 0) return done();
        }
        return true;
    }
};

// ---------------------------------------------------------------------------

Client::Client(const Options& options) : impl_(std::make_unique<Impl>(*this)) {
    initPipeWireOnce();
    Impl& p = *impl_;
    p.threadLoop = pw_thread_loop_new("pipewire-client", nullptr);
    if (p.threadLoop == nullptr) {
        state_.store(State::Closed);
        return;
    }
    pw_properties* props = pw_properties_new(PW_KEY_APP_NAME, options.applicationName, nullptr);
    if (options.realtime) pw_properties_set(props, PW_KEY_CONFIG_NAME, "client-rt.conf");
    p.context = pw_context_new(pw_thread_loop_get_loop(p.threadLoop), props, 0);
    if (p.context != nullptr)
        p.timer = addTimer(pw_thread_loop_get_loop(p.threadLoop), &Impl::onTimer, &p);
    if (p.context == nullptr || p.timer == nullptr) {
        close();
        return;
    }
    p.arm(1);  // the first attempt, as soon as the loop runs
    if (pw_thread_loop_start(p.threadLoop) != 0) close();
}

Client::~Client() { close(); }

void Client::close() {
    Impl& p = *impl_;
    if (p.threadLoop == nullptr) return;
    pw_thread_loop_lock(p.threadLoop);
    const bool wasConnected = p.answered;
    state_.store(State::Closed, std::memory_order_release);
    if (wasConnected)
        for (User* user : p.users) user->lost();
    p.users.clear();
    p.signal();
    pw_thread_loop_unlock(p.threadLoop);

    // With the loop thread ended nothing runs any more, so the rest needs no lock.
    pw_thread_loop_stop(p.threadLoop);
    if (p.timer != nullptr) destroySource(pw_thread_loop_get_loop(p.threadLoop), p.timer);
    p.dropCore();
    if (p.context != nullptr) pw_context_destroy(p.context);
    pw_thread_loop_destroy(p.threadLoop);
    p.timer = nullptr;
    p.context = nullptr;
    p.threadLoop = nullptr;
}

bool Client::waitForAnswer(std::chrono::milliseconds bound) {
    Impl& p = *impl_;
    if (p.threadLoop == nullptr) return false;
    Lock lock(*this);
    if (!p.waitUntil([&p] { return p.firstAttemptOver; }, bound)) p.firstAttemptOver = true;
    return p.answered;
}

bool Client::roundTrip(std::chrono::milliseconds bound) {
    Impl& p = *impl_;
    if (p.threadLoop == nullptr) return false;
    Lock lock(*this);
    if (!p.answered) return false;
    const uint64_t number = p.coreNumber;
    const int seq = syncCore(p.core);
    const auto over = [&p, number, seq] { return !p.answered || p.coreNumber != number || p.lastDoneSeq - seq >= 0; };
    return p.waitUntil(over, bound) && p.answered && p.coreNumber == number;
}

void Client::addUser(User& user) {
    Impl& p = *impl_;
    if (p.threadLoop == nullptr) return;
    Lock lock(*this);
    p.users.push_back(&user);
    if (p.answered) user.connected(p.core);
}

void Client::removeUser(User& user) {
    Impl& p = *impl_;
    if (p.threadLoop == nullptr) return;
    Lock lock(*this);
    p.users.erase(std::remove(p.users.begin(), p.users.end(), &user), p.users.end());
}

Client::Lock::Lock(Client& client) : client_(client) {
    if (client_.impl_->threadLoop != nullptr) pw_thread_loop_lock(client_.impl_->threadLoop);
}

Client::Lock::~Lock() {
    if (client_.impl_->threadLoop != nullptr) pw_thread_loop_unlock(client_.impl_->threadLoop);
}

pw_core* Client::core() const { return impl_->answered ? impl_->core : nullptr; }

pw_loop* Client::loop() const {
    return impl_->threadLoop != nullptr ? pw_thread_loop_get_loop(impl_->threadLoop) : nullptr;
}

// ---------------------------------------------------------------------------

namespace {

std::unique_ptr<Client>& shared() {
    static std::unique_ptr<Client> client;
    return client;
}

}  // namespace

Client& sharedClient() {
    if (!shared()) shared() = std::make_unique<Client>(Client::Options{.applicationName = "visualizer", .realtime = true});
    return *shared();
}

void closeSharedClient() { shared().reset(); }

}  // namespace of::kit::pw
