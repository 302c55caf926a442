// Tells the main thread of a serial device's ring-indicator changes as they
// happen: a helper thread blocks in the driver's wait for a modem-status
// change and makes an eventfd readable each time the wait returns, so that a
// poll() on that descriptor ends on the change.
#pragma once

#include <pthread.h>

#include <atomic>
#include <functional>

class RingWaiter {
public:
    // Blocks until the ring indicator has changed: 0, or -1 with errno set
    // (EINTR when a signal ended the wait).
    using WaitForChange = std::function<int()>;

    // Reads the driver's count of ring-indicator changes: 0, or -1 where
    // the driver keeps none.
    using ReadCount = std::function<int(long long& count)>;

    // The waiting for a TIOCMIWAIT of the device's descriptor, with its
    // TIOCGICOUNT count.
    static WaitForChange onDevice(int fd);
    // A wait in the driver made whole by its count: a change that came
    // after one wait returned and before the next began is told at once,
    // instead of at the next change. Where there is no count, the wait as it is.
    static WaitForChange counting(ReadCount readCount, WaitForChange waitInDriver);

    explicit RingWaiter(WaitForChange wait);
    ~RingWaiter();  // ends the thread, however it is blocked
    RingWaiter(const RingWaiter&) = delete;
    RingWaiter& operator=(const RingWaiter&) = delete;

    // Starts the thread on the first call; the descriptor to poll() for
    // readable, -1 when no thread or eventfd could be had.
    int fd();
    // The driver refused to wait (a pseudo-terminal, a driver that does not
    // track the line): the status must be read instead.
    bool refused() const { return refused_.load(); }
    // Takes what made the descriptor readable.
    void take();

private:
    static void* run(void* self);
    void stop();

    WaitForChange wait_;
    int eventFd_ = -1;
    pthread_t thread_{};
    bool started_ = false;
    bool failed_ = false;  // no eventfd or thread: the status must be read instead
    std::atomic<bool> refused_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> ended_{false};
};
