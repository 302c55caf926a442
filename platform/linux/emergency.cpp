#include "platform/linux/emergency.h"

#include <signal.h>

#include "platform/linux/serial.h"

volatile sig_atomic_t terminalResized = 0;

namespace {
constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};

EmergencyRestore restoreFunction = nullptr;
struct sigaction previous[NSIG];
volatile sig_atomic_t restored = 0;

void onSignal(int sig, siginfo_t* info, void* context) {
    if (!restored) {
        restored = 1;
        if (restoreFunction) restoreFunction();
        serialEmergencyClose();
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
}  // namespace

void installEmergencyHandlers(EmergencyRestore restore) {
    restoreFunction = restore;
    struct sigaction action {};
    action.sa_sigaction = onSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int sig : SIGNALS) {
        sigaction(sig, nullptr, &previous[sig]);
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        if (!(previous[sig].sa_flags & SA_SIGINFO) && previous[sig].sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
    struct sigaction resize {};
    resize.sa_handler = onResize;
    resize.sa_flags = SA_RESTART;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, nullptr);
}
