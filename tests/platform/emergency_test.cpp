// The signal layer, each case in a child process of its own: what a signal
// that ends the program writes and in which order, a stop and a continue,
// and the handlers that were there before.
#include "platform/linux/emergency.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/linux/ring_waiter.h"
#include "platform/linux/wake_signal.h"

namespace {

void say(const char* text) {
    ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

void restoreHook() { say("terminal put back\n"); }
void leaveHook() { say("terminal left\n"); }

// A child that runs `body` with its standard error on a pipe; the parent
// reads from `out`.
struct Child {
    pid_t pid = -1;
    int out = -1;

    explicit Child(const std::function<void()>& body) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], STDERR_FILENO);
            ::close(fds[0]);
            ::alarm(10);  // a child that hangs ends, and so does its test
            // The signals as a new process has them, whatever earlier tests
            // of this process installed (the terminal library has handlers of its own).
            for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGTSTP, SIGCONT, SIGWINCH, ringWakeSignal()})
                signal(sig, SIG_DFL);
            body();
            ::_exit(0);
        }
        ::close(fds[1]);
        out = fds[0];
    }
    ~Child() {
        if (out >= 0) ::close(out);
    }
    // What it has written, up to the text `until` or its end.
    std::string read(const std::string& until = "") {
        std::string got;
        char c;
        while ((until.empty() || got.find(until) == std::string::npos) && ::read(out, &c, 1) == 1) got += c;
        return got;
    }
    int wait(int options = 0) {
        int status = 0;
        ::waitpid(pid, &status, options);
        return status;
    }
};

TEST(Emergency, ASignalPutsTheTerminalBackThenWritesTheNoteAndEndsAsTheSignalWould) {
    const struct {
        const char* what;
        int sig;
        std::string note;
    } cases[] = {
        {"SIGTERM with forwarding on", SIGTERM, "Call forwarding was left on 555-0100\n"},
        {"SIGHUP with nothing to say", SIGHUP, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Child child([&] {
            installEmergencyHandlers({restoreHook, leaveHook});
            setEmergencyNote("an earlier note\n");
            setEmergencyNote(c.note);
            ::raise(c.sig);
        });
        EXPECT_EQ(child.read(), "terminal put back\n" + c.note);
        int status = child.wait();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.sig);
    }
}

// A child's life until the signal layer asks for its screen back.
void untilTheScreenIsAskedBack() {
    installEmergencyHandlers({restoreHook, leaveHook});
    say("ready\n");
    while (!terminalResumed) ::pause();
    say("screen asked back\n");
}

TEST(Emergency, AStopFromOutsideLeavesTheTerminalAndAContinueAsksForTheScreenBack) {
    Child child([] {
        // A group of its own under the test process, so that the stop is
        // not discarded however the test itself was started.
        ::setpgid(0, 0);
        untilTheScreenIsAskedBack();
    });
    ASSERT_EQ(child.read("ready\n"), "ready\n");
    ::kill(child.pid, SIGTSTP);
    int status = child.wait(WUNTRACED);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_EQ(child.read("left\n"), "terminal left\n");
    ::kill(child.pid, SIGCONT);
    EXPECT_EQ(child.read(), "screen asked back\n");
    status = child.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Emergency, AStopThatNoShellWouldSeeIsDiscardedAndTheScreenTakenBackAtOnce) {
    Child child([] {
        ::setsid();  // a session of its own: no shell controls its process group
        untilTheScreenIsAskedBack();
    });
    ASSERT_EQ(child.read("ready\n"), "ready\n");
    ::kill(child.pid, SIGTSTP);
    EXPECT_EQ(child.read(), "terminal left\nscreen asked back\n");
    int status = child.wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

void earlierHandler(int) {}

TEST(Emergency, InstalledOnceAndTheEarlierHandlersPutBack) {
    Child child([] {
        auto handlerOf = [](int sig) {
            struct sigaction now {};
            sigaction(sig, nullptr, &now);
            return now.sa_handler;
        };
        signal(SIGTERM, earlierHandler);
        signal(SIGHUP, SIG_IGN);  // as under nohup
        installEmergencyHandlers({restoreHook, nullptr});
        installEmergencyHandlers({leaveHook, nullptr});  // only the hooks change
        if (handlerOf(SIGTERM) == earlierHandler) say("SIGTERM not taken\n");
        if (handlerOf(SIGHUP) != SIG_IGN) say("SIGHUP no longer ignored\n");
        removeEmergencyHandlers();
        if (handlerOf(SIGTERM) != earlierHandler) say("SIGTERM not put back\n");
        if (handlerOf(SIGTSTP) != SIG_DFL) say("SIGTSTP not put back\n");
        if (handlerOf(SIGHUP) != SIG_IGN) say("SIGHUP not left alone\n");
        installEmergencyHandlers({restoreHook, nullptr});
        if (handlerOf(SIGTERM) == earlierHandler) say("not taken again after removal\n");
        setEmergencyNote("");
        ::raise(SIGQUIT);
    });
    // The hooks of the last install are the ones a signal uses.
    EXPECT_EQ(child.read(), "terminal put back\n");
    int status = child.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGQUIT);
}

// The end made in order: the first signal that asks for it is only noted
// and wakes the waits; the process then ends as that signal would have,
// when the way out is done, at a second signal, or when the way out has
// taken longer than its grace.
TEST(Emergency, ASignalThatAsksTheRunToEndIsNotedThenEndsTheProcessAsItWould) {
    enum class Then { WAY_OUT_DONE, SECOND_SIGNAL, WAY_OUT_HANGS };
    const struct {
        const char* what;
        int sig;
        Then then;
        std::string written;  // after the line that the end was asked for
        int endsBy;
    } cases[] = {
        {"SIGTERM, then the way out", SIGTERM, Then::WAY_OUT_DONE, "", SIGTERM},
        {"SIGHUP, then SIGTERM", SIGHUP, Then::SECOND_SIGNAL, "terminal put back\nforwarding left on\n", SIGTERM},
        {"SIGINT, then a way out that hangs", SIGINT, Then::WAY_OUT_HANGS, "terminal put back\nforwarding left on\n",
         SIGINT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Child child([&] {
            installEmergencyHandlers({restoreHook, leaveHook});
            setEmergencyNote("forwarding left on\n");
            endInOrderOnSignal(0.01);
            if (endRequested() != 0) say("asked before any signal\n");
            ::raise(c.sig);
            pollfd p{endRequestFd(), POLLIN, 0};
            if (endRequested() == c.sig && ::poll(&p, 1, 0) == 1) say("asked\n");
            switch (c.then) {
            case Then::WAY_OUT_DONE: endAsSignalled(); break;
            case Then::SECOND_SIGNAL: ::raise(SIGTERM); break;
            case Then::WAY_OUT_HANGS:
                for (;;) ::pause();
            }
            say("still running\n");
        });
        EXPECT_EQ(child.read(), "asked\n" + c.written);
        int status = child.wait();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.endsBy);
    }
}

TEST(Emergency, ASignalEndsTheProcessAtOnceUntilTheEndIsMadeInOrder) {
    Child child([] {
        installEmergencyHandlers({restoreHook, nullptr});
        if (endRequestFd() >= 0) say("a pipe before the end is made in order\n");
        endAsSignalled();  // nothing asked: it returns
        ::raise(SIGTERM);
        say("still running\n");
    });
    EXPECT_EQ(child.read(), "terminal put back\n");
    int status = child.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

void laterHandler(int) {}

// A handler that another part of the program put on a signal after the
// signal layer took it stays when the layer's handlers are removed: what is
// put back is put back only over the layer's own.
TEST(Emergency, ASignalTakenOverAfterTheLayerIsLeftToItsNewOwner) {
    Child child([] {
        auto handlerOf = [](int sig) {
            struct sigaction now {};
            sigaction(sig, nullptr, &now);
            return now.sa_handler;
        };
        installEmergencyHandlers({restoreHook, nullptr});
        signal(SIGUSR1, laterHandler);
        signal(SIGWINCH, laterHandler);
        removeEmergencyHandlers();
        if (handlerOf(SIGUSR1) != laterHandler) say("SIGUSR1's later handler replaced\n");
        if (handlerOf(SIGWINCH) != laterHandler) say("SIGWINCH's later handler replaced\n");
        if (handlerOf(SIGTERM) != SIG_DFL) say("SIGTERM not put back\n");
        say("done\n");
    });
    EXPECT_EQ(child.read(), "done\n");
    EXPECT_EQ(child.wait(), 0);
}

// A wait in the driver that blocks until the waiter's signal ends it.
int blockUntilSignalled() {
    ::poll(nullptr, 0, -1);
    return -1;  // EINTR: the waiter is stopping
}

// The ring waiter's wake-up signal belongs to it: the signal layer takes it
// neither when it is installed nor puts the default action (which ends the
// process) back over the waiter's handler when it is removed, so that a
// waiter started after a removal and a new install still ends its thread.
TEST(Emergency, TheRingWaitersWakeSignalIsLeftToIt) {
    Child child([] {
        for (int round = 1; round <= 2; ++round) {
            installEmergencyHandlers({restoreHook, nullptr});
            {
                RingWaiter waiter(blockUntilSignalled);
                if (waiter.fd() < 0) say("no waiter\n");
            }  // the wake-up signal ends its wait
            removeEmergencyHandlers();
        }
        installEmergencyHandlers({restoreHook, nullptr});
        struct sigaction wake {};
        sigaction(ringWakeSignal(), nullptr, &wake);
        if ((wake.sa_flags & SA_SIGINFO) || wake.sa_handler == SIG_DFL) say("the wake-up signal taken\n");
        say("done\n");
    });
    EXPECT_EQ(child.read(), "done\n");
    int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended by signal " << WTERMSIG(status);
}

}  // namespace
