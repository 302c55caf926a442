// The real call command: a probe script started through CallCommand writes
// what it got (its environment, its descriptors, its session, its signals)
// and then waits on a FIFO until the test lets it go, so the test sees that
// the start returned at once, that nothing was waited for, and that the
// ended command is collected. Nothing sleeps: every wait is on a FIFO or on
// the child's end.
#include "platform/call_command/call_command.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/sim_fixture.h"

namespace {

// Writes its report, says so on the FIFO "ready", then waits to be let go
// on the FIFO "release" (each open blocks until the test opens the other end).
// The shell reads its own signal masks with builtins alone: while it waits
// for a child of its own it blocks every signal, and a child reading them
// then would see that.
constexpr const char* PROBE = R"SH(#!/bin/sh
out="$PROBE_DIR/report"
env > "$out"
for f in /proc/$$/fd/*; do echo "FD ${f##*/} $(readlink "$f")" >> "$out"; done
echo "STAT $(cat /proc/$$/stat)" >> "$out"
while IFS= read -r l; do case $l in SigBlk:*|SigIgn:*) echo "$l" >> "$out";; esac; done < /proc/$$/status
echo ready > "$PROBE_DIR/ready"
read -r line < "$PROBE_DIR/release"
exit 3
)SH";

const dos::CallVariables CALL = {
    {"KORVEL_CALL_KIND", "answering-machine"},
    {"KORVEL_CALL_CADENCE", "SS"},
    {"KORVEL_CALL_RINGS", "4"},
    {"KORVEL_CALL_TIME", "2026-12-22T09:30:05"},
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where each open descriptor of this process leads.
std::set<std::string> ownDescriptorTargets() {
    std::set<std::string> targets;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        char buf[PATH_MAX];
        ssize_t n = ::readlink(e.path().c_str(), buf, sizeof buf - 1);
        if (n > 0) targets.insert(std::string(buf, static_cast<size_t>(n)));
    }
    return targets;
}

// Blocks until the child has ended, and leaves it to be collected.
void awaitEnd(pid_t pid) {
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0) << std::strerror(errno);
}

bool collected(pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD; }

class CallCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::alarm(30);  // a start that waited for the probe would hang: the test ends instead
        dir_ = scratchDirectory("CallCommand." +
                                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        probe_ = dir_ + "/probe";
        std::ofstream(probe_) << PROBE;
        ::chmod(probe_.c_str(), 0755);
        ASSERT_EQ(::mkfifo((dir_ + "/ready").c_str(), 0600), 0);
        ASSERT_EQ(::mkfifo((dir_ + "/release").c_str(), 0600), 0);
        env_.set("PROBE_DIR", dir_);
    }
    void TearDown() override { ::alarm(0); }
    // Waits for the probe's report and returns it.
    std::string awaitReport() {
        int fd = ::open((dir_ + "/ready").c_str(), O_RDONLY);
        char c;
        while (::read(fd, &c, 1) == 1) {
        }
        ::close(fd);
        return readAll(dir_ + "/report");
    }
    void release() {
        int fd = ::open((dir_ + "/release").c_str(), O_WRONLY);
        ssize_t ignored = ::write(fd, "go\n", 3);
        (void)ignored;
        ::close(fd);
    }

    std::string dir_, probe_;
    ScopedEnv env_;
};

TEST_F(CallCommandTest, StartsAtOnceWithTheCallInItsEnvironmentAndIsCollectedAfterItEnds) {
    env_.set("KORVEL_CALL_RINGS", "99");  // a stale value of the program's own is replaced
    CallCommand command(probe_);
    command.run(CALL);
    env_.unset("KORVEL_CALL_RINGS");
    // Returned while the probe cannot have ended: it waits for us on "ready".
    ASSERT_EQ(command.running().size(), 1u);
    pid_t pid = command.running()[0];
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);

    std::string report = awaitReport();
    for (const char* line : {"KORVEL_CALL_KIND=answering-machine\n", "KORVEL_CALL_CADENCE=SS\n",
                             "KORVEL_CALL_RINGS=4\n", "KORVEL_CALL_TIME=2026-12-22T09:30:05\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line << " not in:\n" << report;
    EXPECT_EQ(report.find("KORVEL_CALL_RINGS=99"), std::string::npos);
    EXPECT_NE(report.find("PROBE_DIR=" + dir_ + "\n"), std::string::npos) << "the program's environment is passed on";

    command.reap();  // still running: nothing is waited for
    ASSERT_EQ(command.running().size(), 1u);
    release();
    awaitEnd(pid);
    command.reap();
    EXPECT_TRUE(command.running().empty());
    EXPECT_TRUE(collected(pid));
    EXPECT_EQ(command.endReport(), "") << "a command that fails (exit 3) is no failure to start";
}

TEST_F(CallCommandTest, GetsNoTerminalNoDescriptorOfTheProgramItsOwnSessionAndDefaultSignals) {
    // Descriptors a library might have opened without close-on-exec, and
    // signals the program blocks and ignores.
    int leaky = ::open((dir_ + "/held").c_str(), O_RDWR | O_CREAT, 0600);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::set<std::string> ours = ownDescriptorTargets();
    sigset_t usr1, saved;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::sigprocmask(SIG_BLOCK, &usr1, &saved);
    auto oldPipe = ::signal(SIGPIPE, SIG_IGN);
    auto oldHup = ::signal(SIGHUP, SIG_IGN);

    CallCommand command(probe_);
    command.run(CALL);

    ::sigprocmask(SIG_SETMASK, &saved, nullptr);
    ::signal(SIGPIPE, oldPipe);
    ::signal(SIGHUP, oldHup);
    ASSERT_EQ(command.running().size(), 1u);
    pid_t pid = command.running()[0];
    std::string report = awaitReport();
    release();

    std::istringstream lines(report);
    std::string line;
    int standard = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("FD ", 0) == 0) {
            std::istringstream fields(line.substr(3));
            int fd = -1;
            std::string target;
            fields >> fd >> target;
            if (fd <= 2) {
                EXPECT_EQ(target, "/dev/null") << line;
                ++standard;
            } else {
                EXPECT_EQ(ours.count(target), 0u) << "the program's descriptor passed on: " << line;
            }
        } else if (line.rfind("STAT ", 0) == 0) {
            // After the command's name: state, parent, process group, session.
            std::istringstream fields(line.substr(line.rfind(')') + 1));
            std::string state;
            long parent = 0, group = 0, session = 0;
            fields >> state >> parent >> group >> session;
            EXPECT_EQ(session, pid) << "a session of its own: " << line;
            EXPECT_EQ(group, pid) << line;
        } else if (line.rfind("Sig", 0) == 0) {
            // Signals 32 and 33 are the C library's own, left ignored by its
            // start of a program when it had handlers for them; no program
            // built on it can use them.
            constexpr unsigned long long LIBRARY_SIGNALS = 3ULL << 31;
            unsigned long long bits = std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
            EXPECT_EQ(bits & ~LIBRARY_SIGNALS, 0u) << "no signal blocked or ignored: " << line;
        }
    }
    EXPECT_EQ(standard, 3) << report;
    awaitEnd(pid);
    command.reap();
    EXPECT_TRUE(collected(pid));
    ::close(leaky);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(CallCommand, ACommandThatCannotBeStartedChangesNothingAndIsSaidWithItsReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"/nonexistent/korvel-notify", "No such file or directory"},
        {"korvel-no-such-command-anywhere", "No such file or directory"},  // looked up in PATH
        {"/dev/null", "Permission denied"},                                // not a program
    };
    for (auto [name, reason] : cases) {
        CallCommand command(name);
        command.run(CALL);
        EXPECT_TRUE(command.running().empty()) << name;
        const std::string said =
            std::string("korvel: the call command ") + name + " (KORVEL_ON_CALL) could not be started: " + reason;
        EXPECT_EQ(command.endReport(), said + "\n");
        // Said when it happens, once for the calls since the last look.
        EXPECT_EQ(command.tend(), std::vector<std::string>{said});
        EXPECT_EQ(command.tend(), std::vector<std::string>{});
        command.run(CALL);
        command.run(CALL);
        EXPECT_EQ(command.tend(), std::vector<std::string>{said});
        EXPECT_NE(command.endReport().find(" for 3 calls: "), std::string::npos) << command.endReport();
    }
}

TEST(CallCommand, WithoutACommandNothingRuns) {
    CallCommand command;
    command.run(CALL);
    EXPECT_TRUE(command.running().empty());
    EXPECT_EQ(command.endReport(), "");
}

// A command that never ends, started for call after call: at most
// RUNNING_LIMIT run at once, a call past that has its command not started
// (said once), and those still running at the end are named. The test ends
// them itself.
TEST_F(CallCommandTest, AtMostSixteenRunAtOnceAndThoseLeftRunningAreNamed) {
    std::string neverEnds = dir_ + "/never-ends";
    std::ofstream(neverEnds) << "#!/bin/sh\nexec sleep 1000\n";
    ::chmod(neverEnds.c_str(), 0755);
    CallCommand command(neverEnds, "korvel.conf:2");
    auto callAt = [](int minute) {
        dos::CallVariables call = CALL;
        call[3].second = "2026-12-22T09:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":05";
        return call;
    };
    for (int minute = 1; minute <= 17; ++minute) command.run(callAt(minute));
    std::vector<pid_t> running = command.running();
    ASSERT_EQ(running.size(), CallCommand::RUNNING_LIMIT);
    const std::string named = "korvel: the call command " + neverEnds + " (korvel.conf:2)";
    EXPECT_EQ(command.tend(),
              std::vector<std::string>{named + " was not started for a call: 16 of its runs have not ended"});
    command.run(callAt(18));
    EXPECT_EQ(command.tend(), std::vector<std::string>{}) << "said once";
    EXPECT_EQ(command.running().size(), CallCommand::RUNNING_LIMIT);

    // One ends: the next call's command is started again.
    ::kill(running[0], SIGKILL);
    awaitEnd(running[0]);
    command.run(callAt(19));
    running = command.running();
    ASSERT_EQ(running.size(), CallCommand::RUNNING_LIMIT);

    command.beginFinish();
    std::string report = command.endReport();
    EXPECT_NE(report.find(named + " was not started for 2 calls: 16 of its runs had not ended\n"), std::string::npos)
        << report;
    std::string left = named + " still runs for 16 calls, left running: process " + std::to_string(running[0]) +
                       " (the call of 2026-12-22T09:02:05), process ";
    EXPECT_NE(report.find(left), std::string::npos) << report;
    EXPECT_NE(report.find("process " + std::to_string(running.back()) + " (the call of 2026-12-22T09:19:05)\n"),
              std::string::npos)
        << report;
    for (pid_t pid : running) {
        ::kill(pid, SIGKILL);
        awaitEnd(pid);
    }
    command.reap();
    EXPECT_TRUE(command.running().empty());
    for (pid_t pid : running) EXPECT_TRUE(collected(pid));
}

// The outlet starts the command for each call that has ended, and for no
// other event.
TEST_F(CallCommandTest, EachCallThatHasEndedStartsItOnce) {
    CallCommand command(probe_);
    command.take(RingingEvent{{}, true});
    command.take(CallerEvent{{}, {"5551234", "SMITH JOHN", ""}});
    command.take(LineStateEvent{});
    EXPECT_TRUE(command.running().empty());
    dos::CallReport call;
    call.kind = "answering-machine";
    call.cadence = "SS";
    call.rings = 4;
    call.time = "2026-12-22T09:30:05";
    command.take(CallEvent{{}, call});
    ASSERT_EQ(command.running().size(), 1u);
    pid_t pid = command.running()[0];
    std::string report = awaitReport();
    EXPECT_NE(report.find("KORVEL_CALL_KIND=answering-machine\n"), std::string::npos) << report;
    release();
    awaitEnd(pid);
    EXPECT_EQ(command.tend(), std::vector<std::string>{});  // collects it
    EXPECT_TRUE(command.running().empty());
}

TEST(CallCommand, TheCommandIsKorvelOnCallWhenSetAndNotEmpty) {
    ScopedEnv env;
    env.set("KORVEL_ON_CALL", "/usr/local/bin/notify-call");
    EXPECT_EQ(configuredCallCommand(), "/usr/local/bin/notify-call");
    env.set("KORVEL_ON_CALL", "");
    EXPECT_EQ(configuredCallCommand(), "");
    env.unset("KORVEL_ON_CALL");
    EXPECT_EQ(configuredCallCommand(), "");
}

}  // namespace
