// The survey and the probe of --ports against a pseudo-terminal pair: COM1
// is the slave, the test plays the modem on the master. The probe's two
// seconds run on a test clock.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/linux/modem_probe.h"
#include "platform/linux/port_reason.h"
#include "platform/linux/port_survey.h"
#include "platform/linux/serial.h"
#include "platform/linux/uucp_lock.h"
#include "tests/support/pty_port_fixture.h"
#include "tests/support/scoped_env.h"

namespace {

std::string pidLine(long pid) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%10ld\n", pid);
    return buf;
}

// A child process that holds on until the test lets it go.
class Holder {
public:
    // `take` runs in the child before it tells the parent it is ready.
    explicit Holder(const std::function<void()>& take) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            take();
            char c = 1;
            if (::write(ready[1], &c, 1) != 1) ::_exit(1);
            ssize_t ignored = ::read(release[0], &c, 1);
            (void)ignored;
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char c;
        ssize_t got = ::read(ready[0], &c, 1);
        ::close(ready[0]);
        if (got != 1) pid_ = -1;
        release_ = release[1];
    }
    ~Holder() {
        if (release_ >= 0) ::close(release_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

class PortSurveyPtyTest : public PtyPortTest {
protected:
    void SetUp() override {
        PtyPortTest::SetUp();
        // The other ports are named too, so that the machine's own serial ports play no part.
        for (int n = 2; n <= 4; ++n) env.set("KORVEL_COM" + std::to_string(n), missing(n));
    }
    std::string missing(int n) const { return dir() + "/ttyUSB" + std::to_string(n); }
    bool lockLeft() const { return std::filesystem::exists(lockFile()); }

    // What the program has sent so far, waiting up to `firstWait` milliseconds for its first byte.
    std::string fromProgram(int firstWait) {
        std::string got;
        for (int wait = firstWait;; wait = 0) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, wait) <= 0) return got;
            char buf[256];
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) return got;
            got.append(buf, static_cast<size_t>(n));
        }
    }

    // The test's clock: `seconds` of virtual time; every wait first lets the
    // modem act on what the program sent (the first bytes are waited for),
    // then lets the time go by, or, when the modem has said something,
    // waits for that to arrive.
    ProbeClock clock(std::function<std::string(const std::string&)> modem) {
        auto heard = std::make_shared<bool>(false);
        return {[this] { return seconds; },
                [this, modem, heard](double most) {
                    std::string got = modem ? fromProgram(*heard ? 0 : 1000) : "";
                    *heard = *heard || !got.empty();
                    std::string reply = modem ? modem(got) : "";
                    if (reply.empty()) {
                        seconds += most;
                        return;
                    }
                    ASSERT_EQ(::write(master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
                    pollfd p{serialReplyFd(), POLLIN, 0};
                    ::poll(&p, 1, 1000);
                    seconds += 0.01;
                }};
    }

    double seconds = 100;
};

TEST_F(PortSurveyPtyTest, APtyThatNobodyHoldsCanBeHad) {
    PortSurvey s = surveyComPort(1);
    EXPECT_TRUE(s.target.named);
    EXPECT_TRUE(s.exists);
    EXPECT_TRUE(s.characterDevice);
    EXPECT_TRUE(s.mayOpen);
    EXPECT_EQ(s.holder, 0);
    EXPECT_EQ(portSurveyLine(s), "COM1  " + device + "  (KORVEL_COM1)  exists, may be opened, not locked");
    // Looking takes nothing: the port opens at once afterwards, and no lock was left.
    EXPECT_FALSE(lockLeft());
    auto port = openLinuxComPort(1);
    EXPECT_TRUE(port);
}

TEST_F(PortSurveyPtyTest, WhatIsNoFreeSerialLineIsSaidToBeSo) {
    // Private nodes in the scratch folder, never the system's own.
    struct Case {
        const char* what;
        std::string (*make)(const std::string& dir);
        const char* state;
    };
    const Case cases[] = {
        {"a node like /dev/null",
         [](const std::string& d) {
             return ::mknod((d + "/null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0 ? d + "/null" : "";
         },
         "exists, not a serial device"},
        {"a node like /dev/zero",
         [](const std::string& d) {
             return ::mknod((d + "/zero").c_str(), S_IFCHR | 0666, ::makedev(1, 5)) == 0 ? d + "/zero" : "";
         },
         "exists, not a serial device"},
        {"a node like /dev/tty",
         [](const std::string& d) {
             return ::mknod((d + "/tty").c_str(), S_IFCHR | 0666, ::makedev(5, 0)) == 0 ? d + "/tty" : "";
         },
         "exists, the terminal of whichever process opens it, not a serial line"},
        {"a FIFO", [](const std::string& d) { return ::mkfifo((d + "/fifo").c_str(), 0666) == 0 ? d + "/fifo" : ""; },
         "exists, not a serial device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string node = c.make(dir());
        if (node.empty()) continue;  // device nodes want root
        env.set("KORVEL_COM2", node);
        PortSurvey s = surveyComPort(2);
        EXPECT_EQ(portSurveyLine(s), "COM2  " + node + "  (KORVEL_COM2)  " + c.state);
        EXPECT_FALSE(surveyClear(s));
    }
    // A simulated line whose file is a folder or a FIFO.
    std::filesystem::create_directories(dir() + "/folder");
    for (const std::string& file : {dir() + "/folder", dir() + "/fifo"}) {
        env.set("KORVEL_COM3", "sim:" + file);
        PortSurvey s = surveyComPort(3);
        EXPECT_EQ(portSurveyLine(s),
                  "COM3  sim:" + file + "  (KORVEL_COM3)  simulated line, its file is not a regular file");
        EXPECT_FALSE(surveyClear(s));
    }
}

TEST_F(PortSurveyPtyTest, APtyThatIsASessionsTerminalIsNotFree) {
    Holder session([this] {
        ::setsid();
        int fd = ::open(device.c_str(), O_RDWR);  // a session leader's first terminal becomes its own
        if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) ::_exit(1);
    });
    ASSERT_GT(session.pid(), 0);
    PortSurvey s = surveyComPort(1);
    EXPECT_EQ(s.session, session.pid());
    EXPECT_EQ(portSurveyLine(s).rfind("COM1  " + device + "  (KORVEL_COM1)  exists, the terminal of session " +
                                          std::to_string(session.pid()) + " (",
                                      0),
              0u)
        << portSurveyLine(s);
    EXPECT_FALSE(surveyClear(s));
}

TEST_F(PortSurveyPtyTest, ALinkIsFollowedToItsDevice) {
    std::string link = dir() + "/modem";
    std::filesystem::create_symlink(device, link);
    env.set("KORVEL_COM2", link);
    PortSurvey s = surveyComPort(2);
    EXPECT_EQ(s.canonical, device);
    EXPECT_EQ(portSurveyLine(s),
              "COM2  " + link + " -> " + device + "  (KORVEL_COM2)  exists, may be opened, not locked");
}

TEST_F(PortSurveyPtyTest, TheHoldersOfItsLocks) {
    pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    {
        Holder live([] {});
        struct Case {
            const char* what;
            std::string lock;
            long holder;
            std::string lockFile;
        } cases[] = {
            {"a live process's lock file", pidLine(live.pid()), live.pid(), lockFile()},
            {"an ended process's lock file", pidLine(ended), 0, ""},
            {"a garbled lock file", "not a pid\n", 0, ""},
            {"a PID above pid_max", pidLine(99999999), 0, ""},
            {"a PID that truncates to 1", "4294967297\n", 0, ""},
        };
        for (const auto& c : cases) {
            std::ofstream(lockFile(), std::ios::binary) << c.lock;
            PortSurvey s = surveyComPort(1);
            EXPECT_EQ(s.holder, c.holder) << c.what;
            EXPECT_EQ(s.lockFile, c.lockFile) << c.what;
            if (c.holder) {
                EXPECT_EQ(s.holderName, processName(c.holder)) << c.what;
            }
            EXPECT_EQ(surveyClear(s), c.holder == 0) << c.what;
            std::filesystem::remove(lockFile());
        }
    }
    // A program that takes the device's flock and writes no lock file.
    std::string path = device;
    Holder flocker([path] {
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    });
    ASSERT_GT(flocker.pid(), 0);
    PortSurvey s = surveyComPort(1);
    EXPECT_EQ(s.holder, flocker.pid());
    EXPECT_EQ(s.lockFile, "");
    EXPECT_EQ(portSurveyLine(s), "COM1  " + device + "  (KORVEL_COM1)  exists, may be opened, locked by process " +
                                     std::to_string(flocker.pid()) + " (" + processName(flocker.pid()) + ")");
}

TEST_F(PortSurveyPtyTest, AUserWithoutReadAndWriteAccessMayNotOpenIt) {
    // root may open anything, so the survey is taken by an unprivileged child.
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    pid_t child = ::fork();
    if (child == 0) {
        bool dropped =
            ::geteuid() == 0 ? ::setgid(65534) == 0 && ::setuid(65534) == 0 : ::chmod(device.c_str(), 0) == 0;
        std::string line = dropped ? portSurveyLine(surveyComPort(1)) : "could not drop the rights";
        ssize_t ignored = ::write(result[1], line.data(), line.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(result[1]);
    std::string line;
    char buf[512];
    for (ssize_t n; (n = ::read(result[0], buf, sizeof buf)) > 0;) line.append(buf, static_cast<size_t>(n));
    ::close(result[0]);
    ::waitpid(child, nullptr, 0);
    std::string group = deviceGroup(device);
    std::string advice = group.empty() || group == "root" ? "the user needs read and write access"
                                                          : "add the user to the group " + group;
    EXPECT_EQ(line, "COM1  " + device + "  (KORVEL_COM1)  exists, may not be opened (" + advice + "), not locked");
}

TEST_F(PortSurveyPtyTest, AModemThatAnswersOk) {
    std::string heard;
    ProbeOutcome p = probeComPort(1, clock([&](const std::string& got) {
                                      heard += got;
                                      return got.empty() ? "" : got + "\r\nOK\r\n";  // its echo, then OK
                                  }));
    EXPECT_EQ(p.result, ProbeOutcome::ANSWERED);
    EXPECT_EQ(heard, "AT\r");
    EXPECT_LT(seconds - 100, PROBE_SECONDS);
    EXPECT_FALSE(lockLeft());
    EXPECT_EQ(portFailureReport(), "");
}

TEST_F(PortSurveyPtyTest, NoOkWithinTheTimeAndThePortIsReleased) {
    const struct {
        const char* what;
        std::string reply;
    } cases[] = {{"silence", ""}, {"an error", "AT\r\r\nERROR\r\n"}};
    for (const auto& c : cases) {
        seconds = 100;
        bool answered = false;
        ProbeOutcome p = probeComPort(1, clock([&](const std::string&) {
                                          if (answered) return std::string();
                                          answered = true;
                                          return c.reply;
                                      }));
        EXPECT_EQ(p.result, ProbeOutcome::NO_ANSWER) << c.what;
        EXPECT_EQ(p.reply, c.reply) << c.what;
        EXPECT_GE(seconds - 100, PROBE_SECONDS) << c.what;
        EXPECT_LT(seconds - 100, PROBE_SECONDS + 0.1) << c.what;
        EXPECT_FALSE(lockLeft()) << c.what;
        // Released: it opens again at once.
        auto again = openLinuxComPort(1);
        EXPECT_TRUE(again) << c.what;
    }
}

TEST_F(PortSurveyPtyTest, APortThatCannotBeHadIsNotProbedAndSaysWhy) {
    Holder exclusive([path = device] {
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    });
    ProbeOutcome p = probeComPort(1, clock({}));
    EXPECT_EQ(p.result, ProbeOutcome::NOT_OPENED);
    EXPECT_EQ(p.reason, "in use by another program");
    EXPECT_FALSE(lockLeft());
    // Told in the port's line, not again at the end of the program.
    EXPECT_EQ(portFailureReport(), "");
    p = probeComPort(2, clock({}));
    EXPECT_EQ(p.result, ProbeOutcome::NOT_OPENED);
    EXPECT_EQ(p.reason, "no such device");
}

TEST_F(PortSurveyPtyTest, AModemUnpluggedDuringTheProbe) {
    ProbeOutcome p = probeComPort(1, clock([&](const std::string&) {
                                      ::close(master);
                                      master = -1;
                                      return std::string();
                                  }));
    EXPECT_EQ(p.result, ProbeOutcome::FAILED);
    EXPECT_EQ(p.reason, "input/output error");
    EXPECT_FALSE(lockLeft());
}

// The whole report: a line per port, the configured port's line, the exit code.
TEST_F(PortSurveyPtyTest, TheReportAndItsExitCode) {
    std::string plain = dir() + "/plain";
    std::ofstream(plain) << "x";
    env.set("KORVEL_COM4", plain);
    env.set("KORVEL_COM7", missing(7));
    std::string com1 = "COM1  " + device + "  (KORVEL_COM1)  exists, may be opened, not locked";
    std::string others = "COM2  " + missing(2) + "  (KORVEL_COM2)  does not exist\n" + "COM3  " + missing(3) +
                         "  (KORVEL_COM3)  does not exist\n" + "COM4  " + plain +
                         "  (KORVEL_COM4)  exists, not a serial device\n";
    const struct {
        int configured;
        bool probe;
        std::string says;
        int code;
    } cases[] = {
        {1, false, com1 + "\n" + others + "configured: COM1 (here): usable\n", 0},
        {2, false, com1 + "\n" + others + "configured: COM2 (here): not usable\n", 1},
        {4, false, com1 + "\n" + others + "configured: COM4 (here): not usable\n", 1},
        {7, false,
         com1 + "\n" + others + "COM7  " + missing(7) + "  (KORVEL_COM7)  does not exist\n" +
             "configured: COM7 (here): not usable\n",
         1},
        {1, true, com1 + "; no answer to AT within 2 seconds\n" + others + "configured: COM1 (here): not usable\n", 1},
    };
    for (const auto& c : cases) {
        char* text = nullptr;
        size_t size = 0;
        std::FILE* out = ::open_memstream(&text, &size);
        ASSERT_TRUE(out);
        int code = reportComPorts(c.configured, "here", c.probe, clock({}), out);
        std::fclose(out);
        EXPECT_EQ(std::string(text, size), c.says) << c.configured;
        EXPECT_EQ(code, c.code) << c.configured;
        std::free(text);
        EXPECT_FALSE(lockLeft());
    }
}

}  // namespace
