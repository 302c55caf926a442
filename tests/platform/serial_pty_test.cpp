// The real serial backend against a pseudo-terminal pair: the program's end
// is the slave (COM1 points at it), the test plays the modem on the master.
#include "platform/linux/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/runtime_error.h"
#include "modem/channel.h"
#include "platform/dos.h"
#include "platform/linux/port_reason.h"
#include "platform/linux/uucp_lock.h"
#include "setup/lost_port.h"
#include "tests/support/pty_port_fixture.h"

namespace {

class PtyTest : public PtyPortTest {
protected:
    void SetUp() override {
        PtyPortTest::SetUp();
        // Retries and reply waits run in virtual time; the backend's own
        // pauses of a millisecond a poll are the only real waiting.
        sim->setComFactory(openLinuxComPort);
    }
    std::string readLock() const {
        std::ifstream in(lockFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void writeLock(const std::string& content) const { std::ofstream(lockFile(), std::ios::binary) << content; }
    // What the program sent, as far as it arrives within a second.
    std::string fromProgram(size_t want) {
        std::string got;
        while (got.size() < want) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) break;
            char buf[256];
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    void toProgram(const std::string& bytes) {
        ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void expectDeviceUnavailable(const std::function<void()>& step, const char* what) {
        try {
            step();
            ADD_FAILURE() << what << ": no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, ERR_DEVICE_UNAVAILABLE) << what;
            EXPECT_EQ(e.port, 1) << what;
        }
    }
};

std::string pidLine(long pid) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%10ld\n", pid);
    return buf;
}

TEST_F(PtyTest, BytesPassBothWaysWithCarriageReturnsAlone) {
    OpenModemPort(1);
    EXPECT_EQ(ReadModemInput(), "");
    SendModemLine("ATX4S0=0E0Q1");
    SendModemLine("");
    EXPECT_EQ(fromProgram(14), "ATX4S0=0E0Q1\r\r");
    toProgram("AT\r\r\nOK\r\n");
    EXPECT_EQ(CollectModemReply("OK", 2, true), "AT\r\r\nOK\r\n");
    // A pty has no modem-status lines: the ring indicator reads off.
    EXPECT_FALSE(RingIndicator());
    CloseModemPort();
}

TEST_F(PtyTest, TheLockRefusesASecondOpenerUntilClosed) {
    OpenModemPort(1);
    EXPECT_EQ(readLock(), pidLine(::getpid()));
    EXPECT_FALSE(openLinuxComPort(1));
    CloseModemPort();
    EXPECT_FALSE(std::filesystem::exists(lockFile()));
    auto again = openLinuxComPort(1);
    ASSERT_TRUE(again);
    // Held outside the channel: the program's own open is device unavailable.
    expectDeviceUnavailable([] { OpenModemPort(1); }, "held elsewhere");
    again->close();
    OpenModemPort(1);
    CloseModemPort();
}

TEST_F(PtyTest, LockFilesOfOtherProcesses) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    struct Case {
        const char* what;
        std::string content;
        bool opens;
    } cases[] = {
        {"a process that has ended", pidLine(child), true},
        {"an empty lock", "", true},
        {"a garbled lock", "not a pid\n", true},
        {"a live process", pidLine(1), false},
        {"a live process with its name and user", "         1 minicom root\n", false},
        {"a live process without padding", "1", false},
        // Numbers no process can have: they once truncated to a live one (1, or -1: every process).
        {"a PID above pid_max", pidLine(99999999), true},
        {"a PID that truncates to 1", "4294967297\n", true},
        {"a PID beyond any integer", "99999999999999999999\n", true},
        {"digits run into letters", "         1x\n", true},
        {"a negative PID", "        -1\n", true},
        {"the binary form of PID 0", std::string(4, '\0'), true},
        {"the binary form of a negative PID", std::string("\xff\xff\xff\xff", 4), true},
        {"the binary form of PID 1", std::string("\x01\0\0\0", 4), false},
    };
    for (const auto& c : cases) {
        writeLock(c.content);
        auto port = openLinuxComPort(1);
        EXPECT_EQ(static_cast<bool>(port), c.opens) << c.what;
        EXPECT_EQ(readLock(), c.opens ? pidLine(::getpid()) : c.content) << c.what;
        if (port) port->close();
        std::filesystem::remove(lockFile());
    }
}

TEST_F(PtyTest, WithoutAWritableLockDirectoryTheFlockAloneGuardsThePort) {
    setUucpLockDirectory(dir() + "/no/such/directory");
    OpenModemPort(1);
    EXPECT_FALSE(openLinuxComPort(1));
    CloseModemPort();
}

TEST_F(PtyTest, VanishedDeviceIsDeviceUnavailableAfterBoundedRetries) {
    const std::function<void()> steps[] = {
        [] { ReadModemInput(); },
        [] { SendModemLine("AT"); },
        [] { RingIndicator(); },
    };
    for (const auto& step : steps) {
        if (master < 0) {
            char name[256];
            int slave = -1;
            ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
            ::close(slave);
            device = name;
            env.set("KORVEL_COM1", device);
        }
        OpenModemPort(1);
        unplugModem();
        long long before = sim->now();
        auto realBefore = std::chrono::steady_clock::now();
        expectDeviceUnavailable(step, "after the far end closed");
        EXPECT_LE(sim->now() - before, 600000);
        EXPECT_LT(std::chrono::steady_clock::now() - realBefore, std::chrono::seconds(2));
        CloseModemPort();
        EXPECT_FALSE(std::filesystem::exists(lockFile()));
    }
}

TEST_F(PtyTest, TheModemWakesAWaitOnlyWhileItsInputIsBeingRead) {
    OpenModemPort(1);
    EXPECT_EQ(serialReplyFd(), -1);  // opened, not read: bytes nobody reads must not wake the program
    ReadModemInput();
    int fd = serialReplyFd();
    EXPECT_GE(fd, 0);
    EXPECT_EQ(serialReplyFd(), -1);  // taken by one wait
    RingIndicator();
    EXPECT_EQ(serialReplyFd(), -1);
    ReadModemInput();
    CloseModemPort();
    EXPECT_EQ(serialReplyFd(), -1);
}

TEST_F(PtyTest, APortWithNoStatusLinesNeverRingsSoAWaitNeedNotReadIt) {
    auto port = openLinuxComPort(1);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->modemStatus() & dos::MODEM_RI, 0);
    for (bool ringOn : {false, true}) {
        ComPort::Watch watch = port->watchRing(ringOn);
        EXPECT_TRUE(watch.known);
        EXPECT_EQ(watch.fd, -1);
        EXPECT_EQ(watch.dueMicros, -1);
    }
    port->close();
}

TEST_F(PtyTest, EmergencyCloseRemovesTheLockFile) {
    OpenModemPort(1);
    ASSERT_TRUE(std::filesystem::exists(lockFile()));
    serialEmergencyClose();
    EXPECT_FALSE(std::filesystem::exists(lockFile()));
    CloseModemPort();
}

// The look for a port that a waiting banner makes every two seconds: it
// leaves no lock file and no exclusive hold behind, whatever it finds.
TEST_F(PtyTest, LookingForThePortHoldsNothingOfIt) {
    EXPECT_TRUE(dos::comPresent(1));
    EXPECT_FALSE(std::filesystem::exists(lockFile()));
    auto elsewhere = openLinuxComPort(1);  // another program can have it at once
    ASSERT_TRUE(elsewhere);
    EXPECT_FALSE(dos::comPresent(1));  // held elsewhere: not to be had
    EXPECT_EQ(readLock(), pidLine(::getpid()));
    elsewhere->close();
    env.set("KORVEL_COM1", dir() + "/ttyNothing");
    EXPECT_FALSE(dos::comPresent(1));
    EXPECT_EQ(dos::comPort(), 0);
}

// A modem that vanishes while the channel holds it: by the time the banner
// waits for its key, the lock is gone, so another program may take the port.
TEST_F(PtyTest, TheLockIsReleasedBeforeTheBannerWaits) {
    OpenModemPort(1);
    ASSERT_TRUE(std::filesystem::exists(lockFile()));
    unplugModem();
    bool lockedDuringBanner = true;
    long long t = sim->now();
    sim->at(t + 3000000, [&] { lockedDuringBanner = std::filesystem::exists(lockFile()); });
    sim->at(t + 4000000, [&] { sim->typeKey(13, "Enter"); });
    LostPort lost = runHoldingChannel([] { ReadModemInput(); });
    ASSERT_TRUE(lost.lost);
    showLostPort(lost.port);
    EXPECT_FALSE(lockedDuringBanner);
    EXPECT_EQ(dos::comPort(), 0);
}

TEST_F(PtyTest, DeviceThatDoesNotExistIsAMissingPort) {
    env.set("KORVEL_COM1", dir() + "/ttyNothing");
    expectDeviceUnavailable([] { OpenModemPort(1); }, "no device");
}

TEST_F(PtyTest, APortThatCannotBeHadSaysWhyAtTheEnd) {
    const std::string plainFile = dir() + "/not-a-tty";
    std::ofstream(plainFile) << "x";
    const std::string missing = dir() + "/ttyNothing";
    const struct {
        const char* what;
        std::string path;
        std::string lock;  // the lock file's content; "" for none
        std::string says;
    } cases[] = {
        {"no device", missing, "", "korvel: COM1 is " + missing + ": no such device\n"},
        {"a file", plainFile, "", "korvel: COM1 is " + plainFile + ": not a serial device\n"},
        {"a device that is no terminal line", "/dev/null", "", "korvel: COM1 is /dev/null: not a serial device\n"},
        {"a lock of a live process", device, pidLine(1), "korvel: COM1 is " + device + ": held by process 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.set("KORVEL_COM1", c.path);
        if (!c.lock.empty()) writeLock(c.lock);
        expectDeviceUnavailable([] { OpenModemPort(1); }, c.what);
        std::string report = portFailureReport();
        EXPECT_EQ(report.rfind(c.says, 0), 0u) << report;
        if (!c.lock.empty()) {
            EXPECT_NE(report.find("according to " + lockFile()), std::string::npos) << report;
        }
        std::filesystem::remove(lockFile());
    }
    // Open at last: nothing is left to say about COM1.
    env.set("KORVEL_COM1", device);
    OpenModemPort(1);
    CloseModemPort();
    EXPECT_EQ(portFailureReport(), "");
}

TEST_F(PtyTest, WithoutALockFileAPortInUseIsHeldByAnotherProgram) {
    setUucpLockDirectory(dir() + "/no/such/directory");
    auto first = openLinuxComPort(1);
    ASSERT_TRUE(first);
    EXPECT_FALSE(openLinuxComPort(1));
    EXPECT_EQ(portFailureReport(), "korvel: COM1 is " + device + ": in use by another program\n");
    first->close();
}

TEST_F(PtyTest, AHangUpThatFailsIsReported) {
    OpenModemPort(1);
    ReadModemInput();
    int fd = serialReplyFd();
    ASSERT_GE(fd, 0);
    ::close(fd);  // the descriptor goes bad under the port
    CloseModemPort();
    EXPECT_EQ(portFailureReport(), "korvel: " + hangUpFailureText(1, device, EBADF) + "\n");
}

}  // namespace
