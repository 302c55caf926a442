// The real platform's wait for a change of the ring indicator, on a port of
// the test's own whose watch is a pipe: it ends on what the device tells,
// and never blocks past what is already known.
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

#include "platform/dos.h"
#include "platform/linux/linux_platform.h"

namespace {

// A port whose indicator turns on once its watch has been taken, or after
// a number of status reads.
class WatchedPort : public ComPort {
public:
    WatchedPort() { EXPECT_EQ(::pipe(pipe_), 0); }
    ~WatchedPort() override {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    void write(const std::string&) override {}
    std::string read() override { return std::exchange(bytes, ""); }
    int modemStatus() override {
        ++reads;
        return on || (onAfterReads > 0 && reads >= onAfterReads) ? dos::MODEM_RI : 0;
    }
    void close() override {}
    Watch watchRing(bool) override { return watch; }
    Watch watchInput() override { return {true, -1, bytes.empty() ? -1 : 0}; }
    void ringWatchTaken() override {
        char c;
        EXPECT_EQ(::read(pipe_[0], &c, 1), 1);
        on = true;
    }
    void tell() { ASSERT_EQ(::write(pipe_[1], "c", 1), 1); }
    int fd() const { return pipe_[0]; }

    Watch watch;
    std::string bytes;  // what the modem has sent
    bool on = false;
    int reads = 0, onAfterReads = 0;

private:
    int pipe_[2];
};

TEST(LinuxRingWait, EndsOnWhatIsKnownWithoutWaitingOut) {
    LinuxPlatform linux;
    const uint64_t later = linux.monotonicTicks() + 1000;  // about a minute: never reached
    {
        SCOPED_TRACE("already changed");
        WatchedPort port;
        port.on = true;
        EXPECT_TRUE(linux.waitRing(port, false, later, nullptr));
    }
    {
        SCOPED_TRACE("the limit already reached");
        WatchedPort port;
        EXPECT_FALSE(linux.waitRing(port, false, linux.monotonicTicks(), nullptr));
    }
    {
        SCOPED_TRACE("the device tells of the change");
        WatchedPort port;
        port.watch = {true, port.fd(), -1};
        port.tell();
        EXPECT_TRUE(linux.waitRing(port, false, later, nullptr));
        EXPECT_TRUE(port.on);
    }
    {
        SCOPED_TRACE("a change due now on a simulated line");
        WatchedPort port;
        port.watch = {true, -1, 0};
        port.onAfterReads = 2;
        EXPECT_TRUE(linux.waitRing(port, false, later, nullptr));
        EXPECT_EQ(port.reads, 2);
    }
    {
        SCOPED_TRACE("the clock read after the status, for the change and for the limit");
        WatchedPort port;
        port.on = true;
        uint64_t before = linux.monotonicTicks(), tick = 0;
        EXPECT_TRUE(linux.waitRing(port, false, later, &tick));
        EXPECT_GE(tick, before);
        EXPECT_LE(tick, linux.monotonicTicks());
        port.on = false;
        uint64_t limit = linux.monotonicTicks();
        EXPECT_FALSE(linux.waitRing(port, false, limit, &tick));
        EXPECT_GE(tick, limit);
    }
}

// With a place for them, the modem's bytes are taken with the status and
// end the wait; without one they are left for the program's next read.
TEST(LinuxRingWait, TakesTheModemsBytesWhenAskedTo) {
    LinuxPlatform linux;
    const uint64_t later = linux.monotonicTicks() + 1000;
    {
        SCOPED_TRACE("bytes there: the wait ends with them");
        WatchedPort port;
        port.bytes = "\r\nNMBR = 5551234\r\n";
        std::string received = "before ";
        EXPECT_FALSE(linux.waitRing(port, false, later, nullptr, &received));
        EXPECT_EQ(received, "before \r\nNMBR = 5551234\r\n");
        EXPECT_EQ(port.reads, 1);
    }
    {
        SCOPED_TRACE("the change with bytes of the same pass");
        WatchedPort port;
        port.on = true;
        port.bytes = "RING\r\n";
        std::string received;
        EXPECT_TRUE(linux.waitRing(port, false, later, nullptr, &received));
        EXPECT_EQ(received, "RING\r\n");
    }
    {
        SCOPED_TRACE("not asked: left for the next read");
        WatchedPort port;
        port.bytes = "RING\r\n";
        port.watch = {true, -1, 0};
        port.onAfterReads = 2;
        EXPECT_TRUE(linux.waitRing(port, false, later, nullptr));
        EXPECT_EQ(port.bytes, "RING\r\n");
    }
}

}  // namespace
