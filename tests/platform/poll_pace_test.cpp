// The tick pace of the real platform's polls, on a clock and a poll() of
// the test's own: how many polls a tick allows, where a wait ends, and what
// ends it early.
#include "platform/linux/poll_pace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <vector>

#include "platform/dos.h"

namespace {

using Step = TickPace::Step;

constexpr int TERMINAL = 5;
constexpr int MODEM = 9;

struct Block {
    std::vector<int> fds;
    double seconds;
};

class TickPaceTest : public ::testing::Test {
protected:
    // What the next block() does: time out (no fd), or see `revents` on
    // the descriptor `fd` after `after` seconds.
    struct Outcome {
        int fd = -1;
        short revents = 0;
        double after = 0;
    };

    TickPace pace{[this] { return ticks; },
                  [this](pollfd* fds, int count, double seconds) {
                      Block b{{}, seconds};
                      for (int i = 0; i < count; ++i) b.fds.push_back(fds[i].fd);
                      blocks.push_back(b);
                      Outcome o = outcomes.empty() ? Outcome{} : outcomes.front();
                      if (!outcomes.empty()) outcomes.erase(outcomes.begin());
                      for (int i = 0; i < count; ++i)
                          if (fds[i].fd == o.fd) fds[i].revents = o.revents;
                      ticks += (o.fd >= 0 ? o.after : seconds) * dos::TICKS_PER_SECOND;
                      return o.fd >= 0 ? 1 : 0;
                  }};

    // The steps of n polls in a row, with no time passing between them.
    std::vector<Step> steps(int n) {
        std::vector<Step> got;
        for (int i = 0; i < n; ++i) got.push_back(pace.step());
        return got;
    }

    double ticks = 10.25;
    std::vector<Block> blocks;
    std::vector<Outcome> outcomes;
};

const double QUARTER_TICK = 0.25 / dos::TICKS_PER_SECOND;

std::vector<Step> allowance() {
    std::vector<Step> s(TickPace::POLLS_PER_TICK, Step::GO_ON);
    s[0] = Step::LOOK;
    return s;
}

TEST_F(TickPaceTest, ATickAllowsItsPollsThenTheNextWaitsForTheBoundary) {
    std::vector<Step> expected = allowance();
    expected.push_back(Step::WAIT);
    EXPECT_EQ(steps(TickPace::POLLS_PER_TICK + 1), expected);

    EXPECT_FALSE(pace.wait(TERMINAL));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].fds, std::vector<int>{TERMINAL});
    EXPECT_NEAR(blocks[0].seconds, 3 * QUARTER_TICK, 1e-5);
    EXPECT_EQ(static_cast<long long>(ticks), 11);
    // The poll that waited was the first of the new tick, and the terminal
    // was watched up to it: nothing new to look at.
    std::vector<Step> rest(TickPace::POLLS_PER_TICK - 1, Step::GO_ON);
    rest.push_back(Step::WAIT);
    EXPECT_EQ(steps(TickPace::POLLS_PER_TICK), rest);
}

TEST_F(TickPaceTest, AWaitForSeveralTicksBlocksOnceToTheLastBoundary) {
    const struct {
        long long until;
        double seconds;  // from tick 10.25
    } cases[] = {
        {12, 7 * QUARTER_TICK}, {11, 3 * QUARTER_TICK}, {10, 3 * QUARTER_TICK},  // already reached: the next boundary
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.until);
        ticks = 10.25;
        blocks.clear();
        EXPECT_FALSE(pace.waitUntil(c.until, TERMINAL));
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_NEAR(blocks[0].seconds, c.seconds, 1e-5);
    }
    // A key a quarter tick in ends the block at once, in the first tick.
    ticks = 10.25;
    outcomes = {{TERMINAL, POLLIN, QUARTER_TICK}};
    EXPECT_TRUE(pace.waitUntil(14, TERMINAL));
    EXPECT_EQ(static_cast<long long>(ticks), 10);
}

TEST_F(TickPaceTest, PollsSpreadOverTicksNeverWait) {
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(steps(2), (std::vector<Step>{Step::LOOK, Step::GO_ON}));
        ticks += 1;
    }
    EXPECT_TRUE(blocks.empty());
}

TEST_F(TickPaceTest, InputEndsTheWaitAndGivesTheTicksPollsBack) {
    const struct {
        const char* what;
        Outcome outcome;
        bool input;
    } cases[] = {
        {"a key", {TERMINAL, POLLIN, QUARTER_TICK}, true},
        {"a byte from the modem", {MODEM, POLLIN, QUARTER_TICK}, true},
        {"nothing before the boundary", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ticks = 20.25;
        steps(TickPace::POLLS_PER_TICK + 1);
        blocks.clear();
        outcomes = {c.outcome};
        bool got = pace.wait(TERMINAL, [] { return MODEM; });
        EXPECT_EQ(got, c.input);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].fds, (std::vector<int>{TERMINAL, MODEM}));
        if (!c.input) continue;
        EXPECT_EQ(static_cast<long long>(ticks), 20);  // still the same tick
        std::vector<Step> answer(TickPace::POLLS_PER_TICK - 1, Step::GO_ON);
        answer.push_back(Step::WAIT);
        EXPECT_EQ(steps(TickPace::POLLS_PER_TICK), answer);
    }
}

TEST_F(TickPaceTest, WatchesTheModemOnlyWhenItsDescriptorIsGivenAndTheTerminalOnlyWhileItHasInput) {
    const struct {
        int terminal;
        TickPace::ModemFd modem;
        std::vector<int> watched;
    } cases[] = {
        {TERMINAL, nullptr, {TERMINAL}},
        {TERMINAL, [] { return -1; }, {TERMINAL}},
        {TERMINAL, [] { return MODEM; }, {TERMINAL, MODEM}},
        {-1, [] { return MODEM; }, {MODEM}},
        {-1, nullptr, {}},
    };
    for (const auto& c : cases) {
        blocks.clear();
        pace.wait(c.terminal, c.modem);
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].fds, c.watched);
    }
}

TEST_F(TickPaceTest, WhileTheFineCounterIsReadAWaitIsAMillisecond) {
    pace.fineTiming();
    pace.wait(TERMINAL);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_DOUBLE_EQ(blocks[0].seconds, 0.001);
    // A tick with no fine reading waits for its boundary again.
    ticks = 31.25;
    pace.wait(TERMINAL);
    EXPECT_NEAR(blocks.back().seconds, 3 * QUARTER_TICK, 1e-5);
}

// A second of a window's roll as the program times it: each step a pause
// on the fine counter (it reads the counter, then polls until the counter
// is past the pause's end), and every third step a click of two short tones
// that no device sounds (each a sleep that the platform may take ahead of
// the clock). However short the pauses, the program wakes at most once a
// frame, and the second of pauses takes a second.
TEST_F(TickPaceTest, PausesTimedOnTheFineCounterWakeAtMostOnceAFrameAndTakeAsLong) {
    const double CLICK_TONE = 0.05 / dos::TICKS_PER_SECOND;
    const struct {
        const char* what;
        double pause;
        bool clicks;
    } cases[] = {
        {"a roll's columns", 0.006, true},
        {"a roll's rows", 0.06, true},
        {"the gaps of a tune", 0.003, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        blocks.clear();
        auto clock = [&] { return ticks / dos::TICKS_PER_SECOND; };
        auto fine = [&] {
            pace.fineTiming();
            return clock() + pace.fineAhead();
        };
        auto tone = [&](double seconds) {
            if (pace.takeAhead(seconds)) return;
            blocks.push_back({{}, seconds + pace.settle()});
            ticks += blocks.back().seconds * dos::TICKS_PER_SECOND;
        };
        const double start = clock(), startFine = fine();
        const int steps = static_cast<int>(std::lround(1 / c.pause));
        double timed = 0, last = startFine;
        for (int step = 0; step < steps; ++step) {
            if (c.clicks && step % 3 == 0) {
                tone(CLICK_TONE);
                tone(CLICK_TONE);
                timed += 2 * CLICK_TONE;
            }
            double end = fine() + c.pause;
            for (double now = fine(); now < end; now = fine()) {
                ASSERT_GE(now, last) << "the fine counter went back";
                last = now;
                if (pace.step() == Step::WAIT) pace.wait(TERMINAL);
            }
        }
        timed += steps * c.pause;
        EXPECT_LE(static_cast<double>(blocks.size()), (clock() - start) / TickPace::FRAME_SECONDS + 1);
        // Never more than a frame ahead of the clock, and as long as timed
        // to within a poll's millisecond a pause.
        EXPECT_LE(fine() - clock(), TickPace::FRAME_SECONDS);
        EXPECT_GE(fine() - startFine, timed);
        EXPECT_LE(fine() - startFine, timed + steps * 0.001 + 1e-9);
    }
}

TEST_F(TickPaceTest, ADescriptorThatHungUpDoesNotCutTheWaitShort) {
    outcomes = {{TERMINAL, POLLHUP, QUARTER_TICK}};
    EXPECT_FALSE(pace.wait(TERMINAL));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_TRUE(blocks[1].fds.empty());
    EXPECT_NEAR(blocks[1].seconds, 2 * QUARTER_TICK, 1e-5);
    EXPECT_EQ(static_cast<long long>(ticks), 11);
}

TEST(TickPaceInPoll, WaitingInputOnTheTerminalEndsTheWaitAtOnce) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ASSERT_EQ(::write(pipeFds[1], "q", 1), 1);
    double ticks = 7.0;  // a whole tick to wait, were nothing there
    TickPace pace([&] { return ticks; });
    EXPECT_TRUE(pace.wait(pipeFds[0]));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

}  // namespace

// A series of pauses of `step` ticks from `start`: the end of the pause a
// tick falls in, and the first end at or past a tick.
TEST(PauseEnds, FollowTheSeriesOfPauses) {
    struct Case {
        uint64_t start;
        long step;
        uint64_t tick;
        uint64_t past, atOrPast;
    };
    const Case cases[] = {
        {100, 2, 99, 102, 102},                            // before the start: the first pause
        {100, 2, 100, 102, 102},                           // the first pause's first tick
        {100, 2, 101, 102, 102}, {100, 2, 102, 104, 102},  // at an end: the next pause has begun
        {100, 2, 103, 104, 104}, {100, 3, 107, 109, 109},           {100, 3, 109, 112, 109},
        {100, 1, 100, 101, 101}, {0, 2, 1000001, 1000002, 1000002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " by " << c.step << ", tick " << c.tick);
        EXPECT_EQ(pauseEndPast(c.start, c.step, c.tick), c.past);
        EXPECT_EQ(pauseEndAtOrPast(c.start, c.step, c.tick), c.atOrPast);
    }
}
