// The real platform's quiet pause, on a port of the test's own: it sleeps
// through the pauses in which nothing comes, ends at the end of the pause
// in which the device has news, and pauses only once where the device
// cannot tell of its bytes. Each case waits a few ticks of real time: what
// is tested is where the real clock's wait ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "platform/dos.h"
#include "platform/linux/linux_platform.h"

namespace {

// A port whose input watch is a pipe, or the watches of a list in turn; its
// ring watch may be the same pipe, standing in for the driver's wait, and
// the indicator comes on once that watch has been taken.
class QuietPort : public ComPort {
public:
    QuietPort() { EXPECT_EQ(::pipe(pipe_), 0); }
    ~QuietPort() override {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    void write(const std::string&) override {}
    std::string read() override { return ""; }
    int modemStatus() override { return ringOn ? dos::MODEM_RI : 0; }
    Watch watchRing(bool) override { return ring; }
    void ringWatchTaken() override {
        char c;
        EXPECT_EQ(::read(pipe_[0], &c, 1), 1);
        ringOn = true;
    }
    void close() override {}
    Watch watchInput() override {
        ++watches;
        if (!turns.empty()) {
            Watch next = turns.front();
            turns.erase(turns.begin());
            return next;
        }
        return last;
    }
    void speak() { ASSERT_EQ(::write(pipe_[1], "R", 1), 1); }
    int fd() const { return pipe_[0]; }

    std::vector<Watch> turns;  // the watches given first, one each time
    Watch last;                // and then this one
    int watches = 0;
    Watch ring;
    bool ringOn = false;

private:
    int pipe_[2];
};

TEST(LinuxQuietPause, EndsAtThePauseInWhichNewsCame) {
    constexpr uint64_t NEVER = 1000;  // about a minute: never reached
    constexpr int PIPE = -2;          // the watch is the port's pipe
    struct Case {
        const char* what;
        std::vector<ComPort::Watch> turns;  // the port's watches in turn; none: a closed channel
        bool spoken;                        // a byte is in the pipe before the pause
        long step;
        uint64_t until;            // ticks after the start
        uint64_t atLeast, atMost;  // where the pause ends, in ticks after the start
        int watches;               // how often the port was asked, -1: not counted
    };
    const Case cases[] = {
        {"the device cannot tell: one pause", {{}}, false, 1, NEVER, 1, 3, -1},
        {"a byte already there: the first pause only", {{true, PIPE, -1}}, true, 2, NEVER, 2, 4, -1},
        {"nothing comes: one block to the limit", {{true, PIPE, -1}}, false, 1, 4, 4, 6, 1},
        {"a simulated line's event brings a byte: the pause it came in ends",
         {{true, -1, 120000}, {true, -1, 0}},
         false,
         1,
         NEVER,
         2,
         5,
         2},
        {"a closed channel: one pause", {}, false, 1, NEVER, 1, 3, -1},
    };
    LinuxPlatform linux;
    linux.setHeadless(true);  // the test's standard input is no keyboard
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuietPort port;
        for (ComPort::Watch w : c.turns) {
            if (w.fd == PIPE) w.fd = port.fd();
            port.turns.push_back(w);
        }
        if (!port.turns.empty()) {
            port.last = port.turns.back();
            port.turns.pop_back();
        }
        if (c.spoken) port.speak();
        uint64_t start = linux.monotonicTicks();
        linux.quietPause(c.turns.empty() ? nullptr : &port, c.step, start + c.until, dos::QUIET_FOR_BYTES);
        uint64_t now = linux.monotonicTicks();
        EXPECT_GE(now, start + c.atLeast);
        EXPECT_LE(now, start + c.atMost);
        if (c.watches >= 0) {
            EXPECT_EQ(port.watches, c.watches);
        }
    }
}

// Watching for the ring indicator as well: a driver's wait that tells of
// the change ends the pause it came in; an indicator already on, or a device
// that cannot tell when it comes on (an 8250 UART, which reports only the
// end of a ring), leaves one pause; one that never rings is slept through.
TEST(LinuxQuietPause, WatchesTheRingIndicatorWhereTheDeviceTells) {
    constexpr uint64_t NEVER = 1000;
    constexpr int PIPE = -2;
    struct Case {
        const char* what;
        ComPort::Watch ring;
        bool ringOn, told;  // on before the pause; the driver has told of a change
        uint64_t until, atLeast, atMost;
    };
    const Case cases[] = {
        {"on already", {true, PIPE, -1}, true, false, NEVER, 1, 3},
        {"the device cannot tell", {}, false, false, NEVER, 1, 3},
        {"the driver tells of the change", {true, PIPE, -1}, false, true, NEVER, 1, 3},
        {"a device that never rings, to the limit", {true, -1, -1}, false, false, 4, 4, 6},
    };
    LinuxPlatform linux;
    linux.setHeadless(true);  // the test's standard input is no keyboard
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuietPort port;
        port.last = {true, -1, -1};  // no byte ever comes
        port.ring = c.ring;
        if (port.ring.fd == PIPE) port.ring.fd = port.fd();
        port.ringOn = c.ringOn;
        if (c.told) port.speak();
        uint64_t start = linux.monotonicTicks();
        linux.quietPause(&port, 1, start + c.until, dos::QUIET_FOR_RING | dos::QUIET_FOR_BYTES);
        uint64_t now = linux.monotonicTicks();
        EXPECT_GE(now, start + c.atLeast);
        EXPECT_LE(now, start + c.atMost);
        EXPECT_EQ(port.ringOn, c.ringOn || c.told);
    }
}

}  // namespace
