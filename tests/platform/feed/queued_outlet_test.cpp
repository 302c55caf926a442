// An outlet with a thread and a queue of its own: the events are delivered
// on that thread, in order; a delivery held up never holds up the caller, a
// full queue drops its oldest events and counts them, and the end gives up
// on a delivery that does not come back. Every wait is on the delivering
// thread's news, never a sleep.
#include "platform/feed/queued_outlet.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// What the delivering thread did, and a gate it waits at when it is closed.
struct Deliveries {
    std::mutex m;
    std::condition_variable changed;
    std::vector<int> rings;  // each call delivered, by its rings
    std::vector<std::thread::id> threads;
    bool gateOpen = true;
    int waitingAtGate = 0;
    int failOn = -1;  // the rings of a call whose delivery throws

    void deliver(const FeedEvent& event) {
        std::unique_lock lock(m);
        ++waitingAtGate;
        changed.notify_all();
        changed.wait(lock, [&] { return gateOpen; });
        --waitingAtGate;
        int n = std::get<CallEvent>(event).call.rings;
        rings.push_back(n);
        threads.push_back(std::this_thread::get_id());
        changed.notify_all();
        if (n == failOn) throw std::runtime_error("the history file is full");
    }
    void close() {
        std::lock_guard lock(m);
        gateOpen = false;
    }
    void open() {
        std::lock_guard lock(m);
        gateOpen = true;
        changed.notify_all();
    }
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock lock(m);
        return changed.wait_for(lock, std::chrono::seconds(10), done);
    }
};

FeedEvent callWithRings(int rings) {
    CallEvent e;
    e.call.rings = rings;
    return e;
}

std::shared_ptr<QueuedOutlet> outletOn(const std::shared_ptr<Deliveries>& d, size_t capacity) {
    return std::make_shared<QueuedOutlet>(QueuedOutlet::Options{"history", capacity, false},
                                          [d](const FeedEvent& event) { d->deliver(event); });
}

TEST(QueuedOutlet, DeliversOnItsOwnThreadInOrder) {
    auto d = std::make_shared<Deliveries>();
    auto outlet = outletOn(d, 100);
    for (int rings = 1; rings <= 50; ++rings) outlet->take(callWithRings(rings));
    outlet->beginFinish();
    outlet->awaitFinish(10);
    std::vector<int> expected;
    for (int rings = 1; rings <= 50; ++rings) expected.push_back(rings);
    std::lock_guard lock(d->m);
    EXPECT_EQ(d->rings, expected);
    for (const auto& id : d->threads) EXPECT_NE(id, std::this_thread::get_id());
    EXPECT_EQ(outlet->endReport(), "");
}

TEST(QueuedOutlet, AFullQueueDropsItsOldestAndCountsThemWithoutHoldingUpTheCaller) {
    auto d = std::make_shared<Deliveries>();
    auto outlet = outletOn(d, 10);
    d->close();
    outlet->take(callWithRings(1));
    // The first is being delivered, held up at the gate: ten more fill the
    // queue and five push out the oldest of them, and each take returns.
    ASSERT_TRUE(d->waitFor([&] { return d->waitingAtGate == 1; }));
    for (int rings = 2; rings <= 16; ++rings) outlet->take(callWithRings(rings));
    EXPECT_EQ(outlet->dropped(), 5u);
    EXPECT_EQ(outlet->waiting(), 10u);
    d->open();
    outlet->beginFinish();
    outlet->awaitFinish(10);
    {
        std::lock_guard lock(d->m);
        EXPECT_EQ(d->rings, (std::vector<int>{1, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    }
    EXPECT_EQ(outlet->endReport(), "korvel: history: 5 events dropped while it could not keep up (at most 10 wait)\n");
}

TEST(QueuedOutlet, AFailedDeliveryIsSaidOnceAndTheNextIsDeliveredAsEver) {
    auto d = std::make_shared<Deliveries>();
    d->failOn = 2;
    auto outlet = outletOn(d, 100);
    for (int rings = 1; rings <= 3; ++rings) outlet->take(callWithRings(rings));
    ASSERT_TRUE(d->waitFor([&] { return d->rings.size() == 3; }));
    outlet->beginFinish();
    outlet->awaitFinish(10);
    EXPECT_EQ(outlet->tend(), std::vector<std::string>{"korvel: history: the history file is full"});
    EXPECT_EQ(outlet->tend(), std::vector<std::string>{});
    EXPECT_EQ(outlet->endReport(), "korvel: history: the history file is full\n");
}

TEST(QueuedOutlet, TheEndGivesUpOnADeliveryThatDoesNotComeBack) {
    auto d = std::make_shared<Deliveries>();
    auto outlet = outletOn(d, 100);
    d->close();
    for (int rings = 1; rings <= 4; ++rings) outlet->take(callWithRings(rings));
    ASSERT_TRUE(d->waitFor([&] { return d->waitingAtGate == 1; }));
    outlet->beginFinish();
    outlet->take(callWithRings(5));  // after the end began: not taken
    outlet->awaitFinish(0);          // returns though the delivery is held up
    EXPECT_EQ(outlet->endReport(), "korvel: history: 3 events not delivered before the end\n");
    // The outlet may go while its thread is still held: the thread keeps
    // what it uses, and ends after the delivery under way.
    outlet.reset();
    d->open();
    ASSERT_TRUE(d->waitFor([&] { return d->rings.size() == 1; }));
}

}  // namespace
