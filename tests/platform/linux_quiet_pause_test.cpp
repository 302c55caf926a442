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
    LinuxPlatform linux;
    {
        SCOPED_TRACE("the device cannot tell: one pause");
        QuietPort port;
        uint64_t start = linux.monotonicTicks();
        linux.quietPause(&port, 1, start + 1000);  // about a minute: never reached
        uint64_t now = linux.monotonicTicks();
        EXPECT_GE(now, start + 1);
        EXPECT_LE(now, start + 3);
    }
    {
        SCOPED_TRACE("a byte already there: the first pause only");
        QuietPort port;
        port.last = {true, port.fd(), -1};
        port.speak();
        uint64_t start = linux.monotonicTicks();
        linux.quietPause(&port, 2, start + 1000);
        uint64_t now = linux.monotonicTicks();
        EXPECT_GE(now, start + 2);
        EXPECT_LE(now, start + 4);
    }
    {
        SCOPED_TRACE("nothing comes: the pauses are slept through to the limit");
        QuietPort port;
        port.last = {true, port.fd(), -1};
        uint64_t start = linux.monotonicTicks();
        linux.quietPause(&port, 1, start + 4);
        uint64_t now = linux.monotonicTicks();
        EXPECT_GE(now, start + 4);
        EXPECT_LE(now, start + 6);
        EXPECT_EQ(port.watches, 1);  // one block, no look in between
    }
    {
        SCOPED_TRACE("a simulated line's event brings a byte: the pause it came in ends");
        QuietPort port;
        port.turns = {{true, -1, 120000}};  // an event in about two ticks
        port.last = {true, -1, 0};          // and then a byte is there
        uint64_t start = linux.monotonicTicks();
        linux.quietPause(&port, 1, start + 1000);
        uint64_t now = linux.monotonicTicks();
        EXPECT_GE(now, start + 2);
        EXPECT_LE(now, start + 5);
        EXPECT_EQ(port.watches, 2);
    }
    {
        SCOPED_TRACE("a closed channel: one pause");
        uint64_t start = linux.monotonicTicks();
        linux.quietPause(nullptr, 1, start + 1000);
        EXPECT_LE(linux.monotonicTicks(), start + 3);
    }
}

}  // namespace
