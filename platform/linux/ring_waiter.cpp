#include "platform/linux/ring_waiter.h"

#include <linux/serial.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/linux/wake_signal.h"

namespace {
void onWake(int) {}

// The handler does nothing but end the blocked call with EINTR; it is
// installed without SA_RESTART so that the call is not taken up again. It
// is looked at before every start, not once a process: whatever put another
// action on the signal meanwhile, the signal that stops the thread must not
// end the process.
void installWakeHandler() {
    struct sigaction now {};
    sigaction(ringWakeSignal(), nullptr, &now);
    if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == onWake) return;
    struct sigaction action {};
    action.sa_handler = onWake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(ringWakeSignal(), &action, nullptr);
}

void sleepMillisecond() {
    timespec t{0, 1000000};
    nanosleep(&t, nullptr);
}
}  // namespace

RingWaiter::WaitForChange RingWaiter::onDevice(int fd) {
    auto readCount = [fd](long long& count) {
        serial_icounter_struct counts{};
        if (::ioctl(fd, TIOCGICOUNT, &counts) != 0) return -1;
        count = counts.rng;
        return 0;
    };
    return counting(readCount, [fd] { return ::ioctl(fd, TIOCMIWAIT, TIOCM_RNG); });
}

RingWaiter::WaitForChange RingWaiter::counting(ReadCount readCount, WaitForChange waitInDriver) {
    // The count as it stood when the last change was told; -1 before the first.
    return [readCount = std::move(readCount), waitInDriver = std::move(waitInDriver), told = -1LL]() mutable {
        long long now = 0;
        bool counted = readCount(now) == 0;
        if (counted && told >= 0 && now != told) {
            told = now;
            return 0;
        }
        int result = waitInDriver();
        // What the count says once the wait is over includes this change:
        // the main thread reads the indicator after it is told.
        if (result == 0 && counted && readCount(now) == 0) told = now;
        return result;
    };
}

RingWaiter::RingWaiter(WaitForChange wait) : wait_(std::move(wait)) {}

RingWaiter::~RingWaiter() {
    stop();
    if (eventFd_ >= 0) ::close(eventFd_);
}

int RingWaiter::fd() {
    if (started_ || failed_) return failed_ ? -1 : eventFd_;
    eventFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (eventFd_ < 0) {
        failed_ = true;
        return -1;
    }
    installWakeHandler();
    // The thread takes no signal but its own wake-up, so every other one
    // (a resize, the ways out) still ends the main thread's waits.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    started_ = pthread_create(&thread_, nullptr, run, this) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!started_) {
        failed_ = true;
        return -1;
    }
    return eventFd_;
}

void RingWaiter::take() {
    uint64_t count;
    ssize_t n = ::read(eventFd_, &count, sizeof count);
    (void)n;
}

void* RingWaiter::run(void* self) {
    auto& w = *static_cast<RingWaiter*>(self);
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, ringWakeSignal());
    pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
    uint64_t one = 1;
    while (!w.stopping_.load()) {
        if (w.wait_() != 0) {
            if (errno == EINTR) continue;
            // Refused, or the device has gone: the status is read instead,
            // and whoever reads it next learns why.
            w.refused_.store(true);
        }
        ssize_t n = ::write(w.eventFd_, &one, sizeof one);
        (void)n;
        if (w.refused_.load()) break;
    }
    w.ended_.store(true);
    return nullptr;
}

void RingWaiter::stop() {
    if (!started_) return;
    stopping_.store(true);
    // A signal that comes just before the thread blocks again is lost, so
    // it is sent until the thread has ended.
    while (!ended_.load()) {
        pthread_kill(thread_, ringWakeSignal());
        sleepMillisecond();
    }
    pthread_join(thread_, nullptr);
    started_ = false;
}
