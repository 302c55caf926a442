// The simulated platform's wait for a change of the ring indicator ends
// where a loop reading the modem status once a poll would: with the same
// answer, at the same virtual time, having run the same line events.
#include <gtest/gtest.h>

#include <cmath>

#include "base/runtime_error.h"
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
