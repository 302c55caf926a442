// The helper thread that turns a driver's wait for a ring-indicator change
// into a readable descriptor: on a wait of the test's own (a pipe standing
// in for the line), and on a pseudo-terminal, whose driver refuses the wait.
#include "platform/linux/ring_waiter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <vector>

namespace {

// Whether fd becomes readable; the limit only bounds a failing test.
bool readable(int fd, int limitMs = 5000) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, limitMs) == 1 && (p.revents & POLLIN);
}

// A wait for a change that blocks until the test writes a byte to the pipe
// (a change) or closes it (the driver refusing from then on).
struct PipeLine {
    int fds[2];
    std::atomic<int> waits{0};
    PipeLine() { EXPECT_EQ(::pipe(fds), 0); }
    ~PipeLine() {
        ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
    }
    RingWaiter::WaitForChange wait() {
        return [this] {
            ++waits;
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, -1) < 0) return -1;  // EINTR: the waiter is stopping
            char c;
            if (::read(fds[0], &c, 1) == 1) return 0;
            errno = ENOTTY;
            return -1;
        };
    }
    void change() { ASSERT_EQ(::write(fds[1], "c", 1), 1); }
};

TEST(RingWaiter, EachChangeMakesTheDescriptorReadableUntilTaken) {
    PipeLine line;
    RingWaiter waiter(line.wait());
    int fd = waiter.fd();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(waiter.fd(), fd);  // one thread, one descriptor
    EXPECT_FALSE(readable(fd, 0));
    for (int i = 0; i < 2; ++i) {
        line.change();
        EXPECT_TRUE(readable(fd));
        waiter.take();
        EXPECT_FALSE(readable(fd, 0));
    }
    EXPECT_FALSE(waiter.refused());
}

TEST(RingWaiter, ADriverThatRefusesIsSaidOnceAndTheThreadEnds) {
    PipeLine line;
    RingWaiter waiter(line.wait());
    int fd = waiter.fd();
    ::close(line.fds[1]);
    line.fds[1] = -1;
    EXPECT_TRUE(readable(fd));
    EXPECT_TRUE(waiter.refused());
    waiter.take();
    EXPECT_EQ(line.waits.load(), 1);
}

TEST(RingWaiter, EndsWhileTheThreadIsBlockedInTheDriver) {
    PipeLine line;
    {
        RingWaiter waiter(line.wait());
        ASSERT_GE(waiter.fd(), 0);
        while (line.waits.load() == 0) sched_yield();
    }  // the destructor returns: the blocked wait was ended
    EXPECT_GE(line.waits.load(), 1);
}

TEST(RingWaiter, APseudoTerminalRefusesTheWait) {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    int pty = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    {
        RingWaiter waiter(RingWaiter::onDevice(pty));
        EXPECT_TRUE(readable(waiter.fd()));
        EXPECT_TRUE(waiter.refused());
    }
    ::close(pty);
    ::close(master);
}

}  // namespace

// The driver's count of changes closes the gap between two waits: a change
// counted after one wait returned is told without a wait in the driver.
TEST(RingWaiterCount, AChangeBetweenTwoWaitsIsToldAtOnce) {
    long long count = 5;
    bool counts = true;
    int waits = 0;
    std::vector<long long> changesDuringWait;  // what each wait in the driver adds
    auto wait = RingWaiter::counting(
        [&](long long& n) {
            if (!counts) return -1;
            n = count;
            return 0;
        },
        [&] {
            count += changesDuringWait.at(static_cast<size_t>(waits++));
            return 0;
        });
    changesDuringWait = {1, 1, 1};
    EXPECT_EQ(wait(), 0);  // the first change: a wait in the driver
    EXPECT_EQ(waits, 1);
    count += 1;  // a change while no wait was in the driver
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(waits, 1);   // told at once
    EXPECT_EQ(wait(), 0);  // nothing new counted: the driver is waited on again
    EXPECT_EQ(waits, 2);
    counts = false;  // a driver that keeps no count: every call waits
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(waits, 3);
}
