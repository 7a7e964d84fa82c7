/*
 * Checks ofEvent's dispatch rules through listeners that append names to a shared Args, so the
 * returned names give the order of calls. Listeners run by rising priority, then in order of
 * addition. A registration is matched by object, method, class and priority together, both when
 * adding and when removing. A listener that returns true ends the firing, and a removal made
 * during a firing takes effect within that same firing. A disabled event calls nobody, and one
 * thread may fire an event while another registers listeners and switches it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ofEvent.h"

namespace {

// One Args goes by reference to every listener of a notification, so seen collects the calls in
// order.
struct Args {
    std::vector<std::string> seen;
};

struct Listener {
    std::string name;
    void onEvent(Args& a) { a.seen.push_back(name); }
    void other(Args& a) { a.seen.push_back(name + "-other"); }
    // ofNotifyEvent uses this true result to end the firing early.
    bool stopper(Args& a) {
        a.seen.push_back(name + "-stop");
        return true;
    }
};

struct OtherListener {
    void onEvent(Args& a) { a.seen.push_back("other-class"); }
};

// Each call fires once with fresh Args, so an empty result means nobody was called.
std::vector<std::string> fire(ofEvent<Args>& e) {
    Args a;
    ofNotifyEvent(e, a);
    return a.seen;
}

using Names = std::vector<std::string>;

// b and d share priority 0 and run in the order they were added, then c at 100, then a at 200.
TEST(Events, OrderedByPriorityThenByAddition) {
    ofEvent<Args> e;
    Listener a{"a"}, b{"b"}, c{"c"}, d{"d"};
    ofAddListener(e, &a, &Listener::onEvent, 200);
    ofAddListener(e, &b, &Listener::onEvent, 0);
    ofAddListener(e, &c, &Listener::onEvent, 100);
    ofAddListener(e, &d, &Listener::onEvent, 0);
    EXPECT_EQ(fire(e), (Names{"b", "d", "c", "a"}));
}

TEST(Events, ReRegistrationKeepsOneEntryAndMovesItBehindItsEquals) {
    ofEvent<Args> e;
    Listener a{"a"}, b{"b"};
    ofAddListener(e, &a, &Listener::onEvent, 200);
    ofAddListener(e, &b, &Listener::onEvent, 200);
    // The repeat leaves two entries and places a behind b, which has the same priority.
    ofAddListener(e, &a, &Listener::onEvent, 200);
    EXPECT_EQ(e.size(), 2u);
    EXPECT_EQ(fire(e), (Names{"b", "a"}));
}

TEST(Events, AnotherPriorityAddsASecondEntry) {
    ofEvent<Args> e;
    Listener a{"a"};
    ofAddListener(e, &a, &Listener::onEvent, 200);
    // Priority is part of a registration's identity, so this is a second entry. It is listed
    // before the first because 0 is lower.
    ofAddListener(e, &a, &Listener::onEvent, 0);
    EXPECT_EQ(e.size(), 2u);
    auto regs = e.registrations();
    EXPECT_EQ(regs[0]->priority, 0);
    EXPECT_EQ(regs[1]->priority, 200);
    EXPECT_EQ(fire(e), (Names{"a", "a"}));
}

TEST(Events, IdentityIsObjectMethodAndClass) {
    ofEvent<Args> e;
    Listener a{"a"}, b{"b"};
    OtherListener o;
    ofAddListener(e, &a, &Listener::onEvent, 100);
    // None of these equals the first registration, so none replaces it.
    ofAddListener(e, &b, &Listener::onEvent, 100);
    ofAddListener(e, &a, &Listener::other, 100);
    ofAddListener(e, &o, &OtherListener::onEvent, 100);
    EXPECT_EQ(fire(e), (Names{"a", "b", "a-other", "other-class"}));

    ofRemoveListener(e, &a, &Listener::onEvent, 100);
    EXPECT_EQ(fire(e), (Names{"b", "a-other", "other-class"}));
    // Removing with another priority finds nothing.
    ofRemoveListener(e, &b, &Listener::onEvent, 0);
    EXPECT_EQ(e.size(), 3u);
}

TEST(Events, TrueResultStopsTheRest) {
    ofEvent<Args> e;
    Listener a{"a"}, b{"b"}, c{"c"};
    ofAddListener(e, &a, &Listener::onEvent, 0);
    // c at 200 would run after b. b returns true, so c is skipped and ofNotifyEvent reports true.
    ofAddListener(e, &b, &Listener::stopper, 100);
    ofAddListener(e, &c, &Listener::onEvent, 200);
    Args args;
    EXPECT_TRUE(ofNotifyEvent(e, args));
    EXPECT_EQ(args.seen, (Names{"a", "b-stop"}));
}

TEST(Events, ListenerRemovedDuringFiringIsNotCalled) {
    ofEvent<Args> e;
    struct Remover {
        ofEvent<Args>* event;
        Listener* victim;
        void onEvent(Args& a) {
            a.seen.push_back("remover");
            ofRemoveListener(*event, victim, &Listener::onEvent, 100);
        }
    };
    Listener victim{"victim"};
    Remover r{&e, &victim};
    // The remover runs first at 0 and removes victim, at 100, before its turn comes.
    ofAddListener(e, &r, &Remover::onEvent, 0);
    ofAddListener(e, &victim, &Listener::onEvent, 100);
    EXPECT_EQ(fire(e), (Names{"remover"}));
    EXPECT_EQ(e.size(), 1u);
}

TEST(Events, DisabledEventCallsNobody) {
    ofEvent<Args> e;
    Listener a{"a"};
    ofAddListener(e, &a, &Listener::onEvent, 0);
    // Disabling keeps the registration, so enabling it brings a back.
    e.disable();
    EXPECT_TRUE(fire(e).empty());
    e.enable();
    EXPECT_EQ(fire(e), (Names{"a"}));
}

// Any thread may fire, register and switch an event while another fires it
// (the ThreadSanitizer run shows the races this would have).
TEST(Events, FiringWhileAnotherThreadRegistersAndSwitchesIt) {
    struct Counter {
        std::atomic<int> calls{0};
        void onEvent(Args&) { ++calls; }
    };
    ofEvent<Args> e;
    Counter kept, churned;
    ofAddListener(e, &kept, &Counter::onEvent, 0);
    std::atomic<bool> done{false};
    std::thread firing([&] {
        while (!done) fire(e);
    });
    for (int i = 0; i < 2000; i++) {
        // churned is added and removed with the same priority in each step, cycling through 0, 100
        // and 200, so only kept is left afterwards.
        ofAddListener(e, &churned, &Counter::onEvent, i % 3 * 100);
        if (i % 2) e.disable();
        else e.enable();
        ofRemoveListener(e, &churned, &Counter::onEvent, i % 3 * 100);
    }
    // The loop's last step disables the event, so it is enabled again for the final check.
    e.enable();
    done = true;
    firing.join();
    EXPECT_EQ(e.size(), 1u);
    const int before = kept.calls;
    fire(e);
    EXPECT_EQ(kept.calls, before + 1);
}

}  // namespace
