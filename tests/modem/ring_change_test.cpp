// The wait for a change of the ring indicator ends where a loop of
// RingIndicator reads would: with the same answer, at the same virtual
// time, and with the same errors when the port fails, read after read.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/runtime_error.h"
#include "clock/clock.h"
#include "config/settings.h"
#include "modem/channel.h"
#include "platform/dos.h"
#include "tests/support/line_fixture.h"

namespace {

// A port whose ring indicator and failures change only when the test's
// events say, as a real line changes only at its edges.
struct Signals {
    bool ring = false;
    bool failing = false;
};

class SignalPort : public ComPort {
public:
    explicit SignalPort(std::shared_ptr<Signals> s) : s_(std::move(s)) {}
    void write(const std::string&) override {}
    std::string read() override { return ""; }
    int modemStatus() override {
        if (s_->failing) raiseError(ERR_DEVICE_IO);
        return dos::MODEM_CTS | dos::MODEM_DSR | (s_->ring ? dos::MODEM_RI : 0);
    }
    void close() override {}

private:
    std::shared_ptr<Signals> s_;
};

class RingChangeTest : public LineTest {
protected:
    struct Step {
        double at;  // seconds after the start
        bool ring, failing;
    };
    struct Outcome {
        bool changed = false;
        uint64_t tickRead = 0;
        int error = 0, errorPort = 0;
        long long at = 0;  // virtual microseconds
        bool operator==(const Outcome&) const = default;
    };

    // COM1 starts as `first` and then follows the steps; the wait starts
    // 0.5 s in, with its limit `ticks` later.
    void prepare(Signals first, const std::vector<Step>& steps) {
        startLine(modemsOn({}));
        setDefaultSettings();
        auto signals = std::make_shared<Signals>(first);
        sim->setComFactory([signals](int port) -> std::unique_ptr<ComPort> {
            if (port != 1) return nullptr;
            return std::make_unique<SignalPort>(signals);
        });
        OpenModemPort(1);
        for (const Step& step : steps) atSeconds(step.at, [signals, step] { *signals = {step.ring, step.failing}; });
        sim->advanceTo(500000);
    }

    // The loops the waits stand for: reads alone, and each read followed
    // by a look at the clock.
    static bool readUntil(bool ringOn, uint64_t until, uint64_t& tickRead) {
        if (until == dos::NO_DEADLINE) {
            while (RingIndicator() == ringOn) {
            }
            return true;
        }
        for (;;) {
            bool on = RingIndicator();
            tickRead = dos::monotonicTicks();
            if (on != ringOn) return true;
            if (tickRead >= until) return false;
        }
    }
    static bool waitUntil(bool ringOn, uint64_t until, uint64_t& tickRead) {
        if (until != dos::NO_DEADLINE) return WaitRingChange(ringOn, until, tickRead);
        WaitRingChange(ringOn);
        return true;
    }

    // A limit of NO_DEADLINE: the loop of reads alone.
    Outcome run(bool waited, bool ringOn, uint64_t ticks) {
        Outcome outcome;
        uint64_t until = ticks == dos::NO_DEADLINE ? ticks : sim->monotonicTicks() + ticks;
        try {
            outcome.changed = (waited ? waitUntil : readUntil)(ringOn, until, outcome.tickRead);
        } catch (const RuntimeError& error) {
            outcome.error = error.number;
            outcome.errorPort = error.port;
            outcome.tickRead = 0;  // no reading is given
        }
        outcome.at = sim->now();
        return outcome;
    }
};

TEST_F(RingChangeTest, EndsWhereALoopOfReadsWould) {
    // Edges on and off tick boundaries (a tick is 54925.5 us), and failures
    // shorter and longer than the retries of one read last (about 0.44 s).
    const struct {
        const char* what;
        Signals first;
        std::vector<Step> steps;
        bool ringOn;
        uint64_t ticks;
    } cases[] = {
        {"a burst starts", {}, {{1.2345678, true, false}}, false, 100},
        {"a burst starts at a tick's first microsecond", {}, {{0.988660, true, false}}, false, 100},
        {"a burst starts in a tick's last microsecond", {}, {{0.988659, true, false}}, false, 100},
        {"a burst ends, no limit", {true, false}, {{3.0001, false, false}}, true, dos::NO_DEADLINE},
        {"a burst ends at a tick's first microsecond, no limit",
         {true, false},
         {{0.988660, false, false}},
         true,
         dos::NO_DEADLINE},
        {"short failures apart, then the burst",
         {},
         {{0.8, false, true},
          {1.1, false, false},
          {1.5, false, true},
          {1.8, false, false},
          {2.2, false, true},
          {2.5, false, false},
          {3, true, false}},
         false,
         100},
        {"the limit comes first", {}, {{5, true, false}}, false, 30},
        {"a limit already reached", {}, {{5, true, false}}, false, 0},
        {"the edge in the limit's tick", {}, {{0.5 + 10 * 0.0549255, true, false}}, false, 10},
        {"changed already", {true, false}, {}, false, 10},
        {"no edge at all", {}, {}, false, 50},
        {"a short failure, then the burst",
         {},
         {{0.8, false, true}, {1.0, false, false}, {2, true, false}},
         false,
         100},
        {"the burst starts while reads fail", {}, {{0.8, false, true}, {1.0, true, false}}, false, 100},
        {"short failures apart, each with its own tries",
         {true, false},
         {{0.8, true, true},
          {1.1, true, false},
          {1.5, true, true},
          {1.8, true, false},
          {2.2, true, true},
          {2.5, true, false},
          {3, false, false}},
         true,
         dos::NO_DEADLINE},
        {"the limit passes while reads fail", {}, {{0.8, false, true}, {1.1, false, false}}, false, 6},
        {"a port that fails for good", {}, {{0.8, false, true}}, false, 100},
        {"a port that fails for good while it rings", {true, false}, {{1.7, true, true}}, true, dos::NO_DEADLINE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(c.first, c.steps);
        Outcome read = run(false, c.ringOn, c.ticks);
        prepare(c.first, c.steps);
        Outcome waited = run(true, c.ringOn, c.ticks);
        EXPECT_EQ(waited, read) << "waited " << waited.at << " " << waited.error << ", read " << read.at << " "
                                << read.error;
    }
}

// Without a look at the clock, a limit (the longest a burst may last) is
// looked at with no poll of its own: the wait ends where the loop of reads
// alone would, or at the first read at or past the limit's tick.
TEST_F(RingChangeTest, ALimitWithoutTheClockEndsWhereTheReadsWould) {
    const struct {
        const char* what;
        std::vector<Step> steps;
        uint64_t ticks;
    } cases[] = {
        {"the burst ends first", {{3.0001, false, false}}, 200},
        {"the burst outlasts the limit", {{30, false, false}}, 182},
        {"a short failure, then the burst ends", {{0.8, true, true}, {1.0, true, false}, {2, false, false}}, 200},
    };
    auto reads = [](uint64_t until, SimPlatform& platform) {
        for (;;) {
            if (!RingIndicator()) return dos::RingWaitEnd::CHANGED;
            if (platform.monotonicTicks() >= until) return dos::RingWaitEnd::LIMIT;
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome outcome[2];
        for (int waited = 0; waited < 2; ++waited) {
            prepare({true, false}, c.steps);
            uint64_t until = sim->monotonicTicks() + c.ticks;
            dos::RingWaitEnd end = waited ? WaitRingChange(true, until, nullptr, nullptr) : reads(until, *sim);
            outcome[waited].changed = end == dos::RingWaitEnd::CHANGED;
            outcome[waited].at = sim->now();
        }
        EXPECT_EQ(outcome[1], outcome[0]) << "waited " << outcome[1].at << ", read " << outcome[0].at;
    }
}

}  // namespace
