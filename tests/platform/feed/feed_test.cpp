// The feed: every outlet gets every event, stamped, in the order they
// happened and in the order the outlets were subscribed; the outlets are
// built at the first use, and end once.
#include "platform/feed/feed.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <memory>
#include <thread>

#include "tests/platform/feed/recording_outlet.h"

namespace {

// A clock that moves on by a millisecond (and a second on the wall) at each reading.
struct StepClock {
    int64_t readings = 0;
    FeedTime operator()() {
        ++readings;
        return {readings * 1000, 1'800'000'000'000'000 + readings * 1'000'000, 3600};
    }
};

std::vector<std::string> whats(const std::vector<RecordingOutlet::Entry>& log) {
    std::vector<std::string> w;
    for (const auto& e : log) w.push_back(e.what);
    return w;
}

TEST(Feed, EveryOutletGetsEveryEventInOrderStampedByTheClock) {
    std::vector<RecordingOutlet::Entry> log;
    auto first = std::make_shared<RecordingOutlet>("first", &log);
    auto second = std::make_shared<RecordingOutlet>("second", &log);
    StepClock clock;
    Feed feed(std::ref(clock), [&](Feed& f) {
        f.subscribe(first);
        f.subscribe(nullptr);  // an outlet the settings do not ask for
        f.subscribe(second);
    });
    feed.ringing(true);
    feed.caller({"+48 601 234 567", "Łukasz Żółć", ""});
    feed.screening({"allowed", "601234567", "Łukasz", false});
    feed.ringing(false);
    dos::CallReport call;
    call.kind = "incoming";
    call.rings = 3;
    feed.call(call);
    feed.lineState(dos::LineState{});
    EXPECT_EQ(whats(log),
              (std::vector<std::string>{"first ringing", "second ringing", "first caller", "second caller",
                                        "first screening", "second screening", "first ringing", "second ringing",
                                        "first call", "second call", "first state", "second state"}));
    // One reading of the clock for each event, the same time for every outlet.
    EXPECT_EQ(clock.readings, 6);
    for (size_t i = 0; i < log.size(); ++i) {
        int64_t reading = static_cast<int64_t>(i / 2) + 1;
        EXPECT_EQ(log[i].at, (FeedTime{reading * 1000, 1'800'000'000'000'000 + reading * 1'000'000, 3600})) << i;
    }
    // The values as they were told, the caller's text whole.
    ASSERT_EQ(first->events.size(), 6u);
    EXPECT_EQ(std::get<CallerEvent>(first->events[1]).caller.name, "Łukasz Żółć");
    EXPECT_EQ(std::get<ScreeningEvent>(second->events[2]).screening.verdict, "allowed");
    EXPECT_FALSE(std::get<RingingEvent>(first->events[3]).ringing);
    EXPECT_EQ(std::get<CallEvent>(second->events[4]).call.rings, 3);
}

TEST(Feed, TheOutletsAreBuiltOnceAtTheFirstUse) {
    struct {
        const char* what;
        void (*use)(Feed&);
    } const cases[] = {
        {"an event", [](Feed& f) { f.ringing(true); }},
        {"whether the line's state is wanted", [](Feed& f) { (void)f.lineStateWanted(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int builds = 0;
        auto outlet = std::make_shared<RecordingOutlet>("only");
        Feed feed([] { return FeedTime{}; },
                  [&](Feed& f) {
                      ++builds;
                      f.subscribe(outlet);
                  });
        EXPECT_EQ(feed.tend(), std::vector<std::string>{});  // tending builds nothing
        EXPECT_EQ(builds, 0);
        c.use(feed);
        c.use(feed);
        feed.ringing(false);
        EXPECT_EQ(builds, 1);
    }
}

TEST(Feed, TheLineStateIsWantedWhenAnOutletReadsIt) {
    for (bool anyReads : {false, true}) {
        Feed feed([] { return FeedTime{}; },
                  [&](Feed& f) {
                      f.subscribe(std::make_shared<RecordingOutlet>("a"));
                      f.subscribe(std::make_shared<RecordingOutlet>("b", nullptr, anyReads));
                  });
        EXPECT_EQ(feed.lineStateWanted(), anyReads);
    }
}

TEST(Feed, WhatTheOutletsSayAndReportComesInTheirOrder) {
    auto a = std::make_shared<RecordingOutlet>("a");
    auto b = std::make_shared<RecordingOutlet>("b");
    Feed feed([] { return FeedTime{}; },
              [&](Feed& f) {
                  f.subscribe(a);
                  f.subscribe(b);
              });
    feed.ringing(true);
    a->toSay = {"korvel: a: one", "korvel: a: two"};
    b->toSay = {"korvel: b: three"};
    EXPECT_EQ(feed.tend(), (std::vector<std::string>{"korvel: a: one", "korvel: a: two", "korvel: b: three"}));
    EXPECT_EQ(feed.tend(), std::vector<std::string>{});
    // Each line of an outlet that says nothing of its weight is a warning.
    a->toSay = {"korvel: a: four"};
    const std::vector<OutletNotice> warned = {{dos::NoticeLevel::WARNING, "korvel: a: four"}};
    EXPECT_EQ(feed.tendNotices(), warned);
    a->report = "korvel: a: at the end\n";
    b->report = "korvel: b: at the end\n";
    EXPECT_EQ(feed.endReport(), "korvel: a: at the end\nkorvel: b: at the end\n");
}

// The end comes from the backend's shutdown and again from its destruction:
// each outlet ends once, and the grace is one for all of them.
TEST(Feed, EachOutletEndsOnceAndTakesNothingAfter) {
    auto a = std::make_shared<RecordingOutlet>("a");
    auto b = std::make_shared<RecordingOutlet>("b");
    {
        Feed feed([] { return FeedTime{}; },
                  [&](Feed& f) {
                      f.subscribe(a);
                      f.subscribe(b);
                  });
        feed.ringing(true);
        feed.finish(2);
        EXPECT_TRUE(feed.finished());
        feed.finish(2);
        feed.ringing(false);
        EXPECT_FALSE(feed.lineStateWanted());
    }
    for (const auto& o : {a, b}) {
        EXPECT_EQ(o->begun, 1);
        EXPECT_EQ(o->awaited, 1);
        EXPECT_EQ(o->events.size(), 1u);
        EXPECT_GE(o->graceGiven, 0);
        EXPECT_LE(o->graceGiven, 2);
    }
}

}  // namespace

namespace {
bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

// An outlet's thread wakes the program's waits when it has something to
// say; the next tend takes the news with what it says.
TEST(Feed, AnOutletsNewsWakesTheProgramUntilTheNextTend) {
    auto a = std::make_shared<RecordingOutlet>("a");
    auto b = std::make_shared<RecordingOutlet>("b");
    Feed feed([] { return FeedTime{}; },
              [&](Feed& f) {
                  f.subscribe(a);
                  f.subscribe(b);
              });
    ASSERT_GE(feed.newsFd(), 0);
    EXPECT_EQ(a->news, nullptr);  // given when subscribed
    feed.ringing(true);
    ASSERT_NE(a->news, nullptr);
    EXPECT_EQ(a->news, b->news);
    EXPECT_FALSE(readable(feed.newsFd()));
    std::thread([news = b->news] {
        news->wake();
        news->wake();
    }).join();
    EXPECT_TRUE(readable(feed.newsFd()));
    b->toSay = {"korvel: b: news"};
    EXPECT_EQ(feed.tend(), std::vector<std::string>{"korvel: b: news"});
    EXPECT_FALSE(readable(feed.newsFd()));
}

}  // namespace
