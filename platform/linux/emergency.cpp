#include "platform/linux/emergency.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/linux/serial.h"
#include "platform/linux/wake_signal.h"

volatile sig_atomic_t terminalResized = 0;
volatile sig_atomic_t terminalResumed = 0;

namespace {
// Every signal whose default action ends the process, but SIGPIPE, which is
// ignored: a write to a closed pipe is then an error where it happens. The
// real-time signals end it too; those from SIGRTMIN up are the program's to
// take, but for the ring waiter's wake-up, which is its own.
constexpr int ENDING[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGSEGV, SIGBUS,    SIGFPE,
                          SIGILL,  SIGABRT, SIGTRAP,   SIGUSR1, SIGUSR2, SIGALRM,   SIGXCPU,
                          SIGXFSZ, SIGPROF, SIGVTALRM, SIGSYS,  SIGPWR,  SIGSTKFLT, SIGIO};
constexpr int OTHERS[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGPIPE};
// The signals that ask a run to end: a service manager's stop, a terminal
// hung up, an interrupt typed where the program has no screen of its own.
constexpr int ASKING_TO_END[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int ASKING = sizeof ASKING_TO_END / sizeof ASKING_TO_END[0];

bool endsTheProcess(int sig) {
    if (sig == ringWakeSignal()) return false;
    if (sig >= SIGRTMIN && sig <= SIGRTMAX) return true;
    for (int s : ENDING)
        if (s == sig) return true;
    return false;
}

EmergencyHooks hooks;
bool installed = false;
struct sigaction previous[NSIG];
bool replaced[NSIG];
struct sigaction ours[NSIG];  // what the layer put on each signal it replaced
// A handler that SA_RESETHAND took back to the default when its signal came
// is still the layer's to put back.
volatile sig_atomic_t resetByDelivery[NSIG];
volatile sig_atomic_t restored = 0;

// The orderly end: the signal that asked for it, the pipe that the waits
// watch for it, and one timer for each signal that can ask, which sends
// that signal again should the way out not have ended the process in time.
struct OrderlyEnd {
    std::atomic<bool> on{false};
    itimerspec grace{};
    int pipe[2] = {-1, -1};
    timer_t deadline[ASKING] = {};
    bool timed[ASKING] = {};
    std::atomic<int> asked{0};
};
OrderlyEnd orderly;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "read in a signal handler");

int askingIndex(int sig) {
    for (int i = 0; i < ASKING; ++i)
        if (ASKING_TO_END[i] == sig) return i;
    return -1;
}

// The first signal that asks for the end, while the end is made in order:
// only noted, the waits woken, and the deadline set. Async-signal-safe.
bool takeAsOrderlyEnd(int sig) {
    int index = askingIndex(sig);
    if (!orderly.on || index < 0 || orderly.asked.load() != 0) return false;
    int savedErrno = errno;
    orderly.asked.store(sig);
    // SA_RESETHAND took the handler off: a second signal must find it.
    sigaction(sig, &ours[sig], nullptr);
    if (orderly.pipe[1] >= 0) {
        ssize_t n = ::write(orderly.pipe[1], "e", 1);
        (void)n;
    }
    if (orderly.timed[index]) timer_settime(orderly.deadline[index], 0, &orderly.grace, nullptr);
    errno = savedErrno;
    return true;
}

void stopEndingInOrder() {
    if (!orderly.on) return;
    orderly.on = false;
    for (int i = 0; i < ASKING; ++i)
        if (orderly.timed[i]) timer_delete(orderly.deadline[i]), orderly.timed[i] = false;
    for (int& fd : orderly.pipe)
        if (fd >= 0) ::close(fd), fd = -1;
}

// The program's note and the platform's report, each prepared in advance.
struct PreparedText {
    char bytes[4096];
    volatile sig_atomic_t length = 0;
};
PreparedText note, report;

void prepare(PreparedText& prepared, const std::string& text) {
    // Emptied first, so that a signal meanwhile writes nothing rather than half a line.
    prepared.length = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    size_t n = std::min(text.size(), sizeof prepared.bytes);
    // A run of bytes with its own length, not a C string.
    std::memcpy(prepared.bytes, text.data(), n);  // NOLINT(bugprone-not-null-terminated-result)
    std::atomic_signal_fence(std::memory_order_seq_cst);
    prepared.length = static_cast<sig_atomic_t>(n);
}

void writeAll(int fd, const char* bytes, size_t length) {
    for (size_t done = 0; done < length;) {
        ssize_t n = ::write(fd, bytes + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void onSignal(int sig, siginfo_t* info, void* context) {
    if (takeAsOrderlyEnd(sig)) return;
    resetByDelivery[sig] = 1;
    if (!restored) {
        restored = 1;
        if (hooks.restore) hooks.restore();
        writeAll(STDERR_FILENO, note.bytes, static_cast<size_t>(note.length));
        serialEmergencyClose();
        writeAll(STDERR_FILENO, report.bytes, static_cast<size_t>(report.length));
    }
    const struct sigaction& old = previous[sig];
    if ((old.sa_flags & SA_SIGINFO) && old.sa_sigaction) {
        old.sa_sigaction(sig, info, context);
        return;
    }
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
        old.sa_handler(sig);
        return;
    }
    // The default action, so that the exit status tells of the signal.
    signal(sig, SIG_DFL);
    raise(sig);
}

void onResize(int) { terminalResized = 1; }

void onStop(int);

void catchStop() {
    struct sigaction stop {};
    stop.sa_handler = onStop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
}

// The terminal goes back to the shell, then the process stops as the
// default action would; it goes on from here after SIGCONT.
void onStop(int) {
    int savedErrno = errno;
    if (hooks.leave) hooks.leave();
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Going on; also when the stop was discarded, as it is in a process
    // group that no shell controls any more: the screen is taken back either way.
    terminalResumed = 1;
    catchStop();
    errno = savedErrno;
}

// Also after a SIGSTOP, which nothing can catch: the terminal may have been
// used by another program meanwhile.
void onContinue(int) { terminalResumed = 1; }

void take(int sig, const struct sigaction& action) {
    sigaction(sig, nullptr, &previous[sig]);
    // A signal the caller chose to ignore (nohup, a background job) stays ignored.
    if (!(previous[sig].sa_flags & SA_SIGINFO) && previous[sig].sa_handler == SIG_IGN) return;
    resetByDelivery[sig] = 0;
    sigaction(sig, &action, nullptr);
    ours[sig] = action;
    replaced[sig] = true;
}

bool sameHandler(const struct sigaction& a, const struct sigaction& b) {
    if ((a.sa_flags & SA_SIGINFO) != (b.sa_flags & SA_SIGINFO)) return false;
    return (a.sa_flags & SA_SIGINFO) ? a.sa_sigaction == b.sa_sigaction : a.sa_handler == b.sa_handler;
}

// The earlier action goes back only over the layer's own: a handler that
// another part of the program put on the signal since then stays.
void putBack(int sig) {
    if (!replaced[sig]) return;
    replaced[sig] = false;
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    bool reset = !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_DFL && resetByDelivery[sig];
    if (sameHandler(now, ours[sig]) || reset) sigaction(sig, &previous[sig], nullptr);
}
}  // namespace

void installEmergencyHandlers(const EmergencyHooks& newHooks) {
    hooks = newHooks;
    if (installed) return;
    installed = true;
    restored = 0;
    struct sigaction wayOut {};
    wayOut.sa_sigaction = onSignal;
    wayOut.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&wayOut.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        if (endsTheProcess(sig)) take(sig, wayOut);

    struct sigaction other {};
    sigemptyset(&other.sa_mask);
    other.sa_flags = SA_RESTART;
    other.sa_handler = onResize;
    take(SIGWINCH, other);
    other.sa_handler = onContinue;
    take(SIGCONT, other);
    other.sa_flags = 0;
    other.sa_handler = onStop;
    take(SIGTSTP, other);
    other.sa_handler = SIG_IGN;
    take(SIGPIPE, other);
}

void removeEmergencyHandlers() {
    if (!installed) return;
    stopEndingInOrder();
    for (int sig = 1; sig < NSIG; ++sig)
        if (endsTheProcess(sig)) putBack(sig);
    for (int sig : OTHERS) putBack(sig);
    installed = false;
    hooks = EmergencyHooks{};
}

void setEmergencyNote(const std::string& text) { prepare(note, text); }

void setEmergencyReport(const std::string& text) { prepare(report, text); }

void endInOrderOnSignal(double graceSeconds) {
    if (orderly.on) return;
    auto whole = static_cast<time_t>(graceSeconds);
    orderly.grace = {};
    orderly.grace.it_value = {whole, static_cast<long>((graceSeconds - static_cast<double>(whole)) * 1e9)};
    if (orderly.grace.it_value.tv_sec == 0 && orderly.grace.it_value.tv_nsec <= 0) orderly.grace.it_value.tv_nsec = 1;
    if (::pipe2(orderly.pipe, O_CLOEXEC | O_NONBLOCK) != 0) orderly.pipe[0] = orderly.pipe[1] = -1;
    for (int i = 0; i < ASKING; ++i) {
        sigevent again{};
        again.sigev_notify = SIGEV_SIGNAL;
        again.sigev_signo = ASKING_TO_END[i];
        orderly.timed[i] = timer_create(CLOCK_MONOTONIC, &again, &orderly.deadline[i]) == 0;
    }
    orderly.asked.store(0);
    orderly.on = true;
}

int endRequested() { return orderly.asked.load(); }

int endRequestFd() { return orderly.on ? orderly.pipe[0] : -1; }

void endAsSignalled() {
    int sig = orderly.asked.load();
    if (sig == 0) return;
    std::fflush(nullptr);
    signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
}
