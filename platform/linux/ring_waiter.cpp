#include "platform/linux/ring_waiter.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {
// Sent to the helper thread alone, to end a wait that blocks in the driver.
int wakeSignal() { return SIGRTMIN + 3; }

void onWake(int) {}

// The handler does nothing but end the blocked call with EINTR; it is
// installed without SA_RESTART so that the call is not taken up again.
void installWakeHandler() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = onWake;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(wakeSignal(), &action, nullptr);
}

void sleepMillisecond() {
    timespec t{0, 1000000};
    nanosleep(&t, nullptr);
}
}  // namespace

RingWaiter::WaitForChange RingWaiter::onDevice(int fd) {
    return [fd] { return ::ioctl(fd, TIOCMIWAIT, TIOCM_RNG); };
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
    sigaddset(&wake, wakeSignal());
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
        pthread_kill(thread_, wakeSignal());
        sleepMillisecond();
    }
    pthread_join(thread_, nullptr);
    started_ = false;
}
