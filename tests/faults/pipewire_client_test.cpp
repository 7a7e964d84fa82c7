#include <gtest/gtest.h>

#include <atomic>

#include "FaultSupport.h"
#include "PipeWireClient.h"
#include "ofTime.h"

// The kit's PipeWire client against daemons of the test's own that it kills,
// starts again and hangs: each loss reaches a user once, a daemon that
// answers again (or for the first time) reaches it as a new connection, and
// nothing the main thread calls waits on a hung daemon.

namespace {

using namespace std::chrono_literals;
using of::kit::pw::Client;

// Counts its callbacks, and checks that each comes with a core or after one.
struct CountingUser : Client::User {
    std::atomic<int> connects{0}, losses{0};
    std::atomic<bool> wrongOrder{false};
    void connected(pw_core* core) override {
        if (core == nullptr || connects != losses) wrongOrder = true;
        ++connects;
    }
    void lost() override {
        if (connects != losses + 1) wrongOrder = true;
        ++losses;
    }
};

double secondsSince(int64_t start) { return double(of::kit::monotonicNanos() - start) / 1e9; }

class PipeWireClient : public testing::Test {
protected:
    testsupport::PrivatePipeWire daemons;
    testsupport::ScopedEnvironment environment{daemons.environment()};
};

TEST_F(PipeWireClient, EachLossIsToldOnceAndEachAnswerAgainIsANewConnection) {
    ASSERT_TRUE(daemons.start());
    Client client;
    CountingUser user;
    ASSERT_TRUE(client.waitForAnswer(5s));
    client.addUser(user);
    EXPECT_EQ(user.connects, 1);
    EXPECT_TRUE(client.roundTrip(5s));

    for (int restart = 1; restart <= 2; ++restart) {
        daemons.kill();
        ASSERT_TRUE(testsupport::waitUntil([&] { return client.state() == Client::State::Lost; }, 5s)) << restart;
        EXPECT_EQ(user.losses, restart);
        EXPECT_FALSE(client.roundTrip(1s));
        ASSERT_TRUE(daemons.start());
        // Retries come at most 2 s apart, so one follows the daemon's start within that.
        const int64_t started = of::kit::monotonicNanos();
        ASSERT_TRUE(testsupport::waitUntil([&] { return client.connected(); }, 10s)) << restart;
        EXPECT_LT(secondsSince(started), 3.0);
        EXPECT_EQ(user.connects, restart + 1);
        EXPECT_EQ(client.connections(), uint64_t(restart + 1));
        EXPECT_TRUE(client.roundTrip(5s));
    }
    EXPECT_FALSE(user.wrongOrder);
    client.removeUser(user);
    daemons.kill();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(user.losses, 2) << "a removed user was told";
}

TEST_F(PipeWireClient, NoDaemonAtStartIsToldAtOnceAndTheFirstOneThatAnswersConnects) {
    Client client;
    CountingUser user;
    client.addUser(user);
    const int64_t asked = of::kit::monotonicNanos();
    EXPECT_FALSE(client.waitForAnswer(5s));
    EXPECT_LT(secondsSince(asked), 0.5) << "waited although there is no daemon's socket";
    EXPECT_EQ(client.state(), Client::State::Connecting);
    std::this_thread::sleep_for(1s);  // a few retries find nothing
    ASSERT_TRUE(daemons.start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return client.connected(); }, 10s));
    EXPECT_EQ(user.connects, 1);
    EXPECT_EQ(user.losses, 0);
    client.close();
    EXPECT_EQ(user.losses, 1) << "closing did not tell the user";
    EXPECT_EQ(client.state(), Client::State::Closed);
}

// A daemon stopped with SIGSTOP: it keeps its socket but never answers.
TEST_F(PipeWireClient, AHungDaemonCostsTheMainThreadOnlyItsBounds) {
    ASSERT_TRUE(daemons.start());
    auto connected = std::make_unique<Client>();
    ASSERT_TRUE(connected->waitForAnswer(5s));
    daemons.signal(SIGSTOP);

    int64_t start = of::kit::monotonicNanos();
    EXPECT_FALSE(connected->roundTrip(300ms));
    EXPECT_LT(secondsSince(start), 1.0);
    start = of::kit::monotonicNanos();
    connected.reset();
    EXPECT_LT(secondsSince(start), 0.5) << "closing waited on the hung daemon";

    // A client started while the daemon hangs waits out one bound, then never again.
    Client late;
    start = of::kit::monotonicNanos();
    EXPECT_FALSE(late.waitForAnswer(300ms));
    EXPECT_FALSE(late.waitForAnswer(5s));
    EXPECT_LT(secondsSince(start), 1.0);
    daemons.signal(SIGCONT);
    EXPECT_TRUE(testsupport::waitUntil([&] { return late.connected(); }, 10s)) << "no retry after the hang";
}

}  // namespace
