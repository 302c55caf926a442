// The simulated platform's wait for a change of the ring indicator ends
// where a loop reading the modem status once a poll would: with the same
// answer, at the same virtual time, having run the same line events.
#include <gtest/gtest.h>

#include <cmath>

#include "base/runtime_error.h"
#include "line/exchange.h"
#include "platform/dos.h"
#include "tests/support/line_fixture.h"

namespace {

class RingWaitTest : public LineTest {
protected:
    struct Outcome {
        bool changed;
        long long at;  // virtual microseconds
        bool operator==(const Outcome&) const = default;
    };

    // A line on COM1 whose call (2 s on, 4 s off, twice) starts `callAt`
    // seconds in; the wait starts `startAt` seconds in, once the channel is open.
    void prepare(double callAt, double startAt) {
        startLine(modemsOn({1}));
        dos::comOpen(1);
        atSeconds(callAt, [this] { ports->line().ring({2.0, 4.0}, 2); });
        sim->advanceTo(std::llround(startAt * 1e6));
        mark = transcriptText().size();
    }
    std::string sincePrepare() const { return transcriptText().substr(mark); }
    size_t mark = 0;

    Outcome byWait(bool ringOn, uint64_t ticks) {
        bool changed = dos::comWaitRing(ringOn, dos::monotonicTicks() + ticks);
        return {changed, sim->now()};
    }

    Outcome byPolls(bool ringOn, uint64_t ticks) {
        uint64_t until = dos::monotonicTicks() + ticks;
        for (;;) {
            bool on = (dos::comModemStatus() & dos::MODEM_RI) != 0;
            if (on != ringOn) return {true, sim->now()};
            if (sim->monotonicTicks() >= until) return {false, sim->now()};
        }
    }
};

TEST_F(RingWaitTest, EndsWhereALoopOfStatusPollsWould) {
    const struct {
        const char* what;
        double callAt, startAt;
        bool ringOn;
        uint64_t ticks;
    } cases[] = {
        {"the first burst starts", 1.2345678, 0.5, false, 100},
        {"the burst ends", 1.2345678, 2.0, true, 100},
        {"the second burst starts", 1.2345678, 3.5004, false, 200},
        {"the limit comes first", 5, 0.5, false, 30},
        {"a limit already reached", 5, 0.5, false, 0},
        {"no call at all", 100, 0.5, false, 50},
        {"on already changed", 1, 1.5, false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prepare(c.callAt, c.startAt);
        Outcome polled = byPolls(c.ringOn, c.ticks);
        std::string polledTranscript = sincePrepare();
        prepare(c.callAt, c.startAt);
        Outcome waited = byWait(c.ringOn, c.ticks);
        EXPECT_EQ(waited, polled) << waited.at << " " << polled.at;
        EXPECT_EQ(sincePrepare(), polledTranscript);
    }
}

// A wait that also takes the modem's bytes ends after each pass that
// brought some; begun again from there, it ends where one wait without
// them would, at the same tick, and nothing of what the modem said is lost.
TEST_F(RingWaitTest, TakingTheModemsBytesMovesNoEnd) {
    // Caller ID comes half a second into the first pause (at 3.73 s); the
    // wait for the second burst starts at 3.5 s.
    auto prepareWithCaller = [this] {
        startLine(modemsOn({1}));
        dos::comOpen(1);
        dos::comWrite("AT+VCID=1\r");
        SimCaller caller;
        caller.number = "5551234";
        caller.name = "SMITH JOHN";
        atSeconds(1.2345678, [this, caller] { ports->line().ring({2.0, 4.0}, 2, caller, false); });
        sim->advanceTo(3500000);
        dos::comRead();  // the command's echo and OK
    };
    for (bool clockRead : {true, false}) {
        SCOPED_TRACE(clockRead ? "with the clock read" : "without");
        uint64_t tick = 0;
        prepareWithCaller();
        uint64_t until = dos::monotonicTicks() + 200;
        EXPECT_TRUE(dos::comWaitRing(false, until, clockRead ? &tick : nullptr));
        Outcome plain = {true, sim->now()};
        uint64_t plainTick = tick;
        std::string left = dos::comRead();

        prepareWithCaller();
        until = dos::monotonicTicks() + 200;
        std::string received;
        int passesWithBytes = 0;
        dos::RingWaitEnd end;
        while ((end = dos::comWaitRingOrBytes(false, until, clockRead ? &tick : nullptr, received)) ==
               dos::RingWaitEnd::BYTES)
            ++passesWithBytes;
        EXPECT_EQ(end, dos::RingWaitEnd::CHANGED);
        EXPECT_EQ((Outcome{true, sim->now()}), plain);
        EXPECT_EQ(tick, clockRead ? plainTick : 0);
        EXPECT_EQ(passesWithBytes, 1);
        // What the plain wait left for the next read, the other took as it came.
        EXPECT_EQ(received, left);
        EXPECT_NE(received.find("NMBR = 5551234"), std::string::npos);
        EXPECT_EQ(dos::comRead(), "");
    }
    // A limit that comes first is the limit, with the bytes of the way.
    prepareWithCaller();
    std::string received;
    uint64_t until = dos::monotonicTicks() + 10;
    while (dos::comWaitRingOrBytes(false, until, nullptr, received) == dos::RingWaitEnd::BYTES) {
    }
    EXPECT_EQ(sim->monotonicTicks(), until);
    EXPECT_NE(received.find("SMITH JOHN"), std::string::npos);
}

TEST_F(RingWaitTest, AModemUnpluggedDuringTheWaitFailsAtThePollThatFindsIt) {
    long long failedAt[2] = {0, 0};
    for (int way = 0; way < 2; ++way) {
        prepare(100, 0.5);
        atSeconds(1.2345, [this] { ports->modem(1)->unplug(); });
        try {
            if (way == 0)
                byPolls(false, 100);
            else
                byWait(false, 100);
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, ERR_DEVICE_IO);
        }
        failedAt[way] = sim->now();
    }
    EXPECT_EQ(failedAt[1], failedAt[0]);
}

TEST_F(RingWaitTest, AClosedChannelNeverRings) {
    prepare(1, 0.5);
    dos::comClose();
    EXPECT_TRUE(dos::comWaitRing(true, dos::NO_DEADLINE));
    uint64_t until = dos::monotonicTicks() + 5;
    EXPECT_FALSE(dos::comWaitRing(false, until));
    EXPECT_EQ(sim->monotonicTicks(), until);
}

}  // namespace
