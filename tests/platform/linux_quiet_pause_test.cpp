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

// A port whose input watch is a pipe, or the watches of a list in turn.
class QuietPort : public ComPort {
public:
    QuietPort() { EXPECT_EQ(::pipe(pipe_), 0); }
    ~QuietPort() override {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    void write(const std::string&) override {}
    std::string read() override { return ""; }
    int modemStatus() override { return 0; }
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
        linux.quietPause(c.turns.empty() ? nullptr : &port, c.step, start + c.until);
        uint64_t now = linux.monotonicTicks();
        EXPECT_GE(now, start + c.atLeast);
        EXPECT_LE(now, start + c.atMost);
        if (c.watches >= 0) {
            EXPECT_EQ(port.watches, c.watches);
        }
    }
}

}  // namespace
