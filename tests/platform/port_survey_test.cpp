// What --ports says of a COM port, from what the survey found: the line, the
// exit rule, and the lock holders read from /proc/locks.
#include "platform/linux/port_survey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>

#include "tests/support/sim_fixture.h"

namespace {

PortSurvey device(const std::string& path, bool named) {
    PortSurvey s;
    s.port = 1;
    s.target = {ComTarget::DEVICE, path, named, ""};
    s.exists = s.characterDevice = s.terminal = s.mayOpen = true;
    s.canonical = path;
    return s;
}

PortSurvey withProbe(PortSurvey s, ProbeOutcome::Result result, const std::string& reply = "",
                     const std::string& reason = "") {
    s.probe.result = result;
    s.probe.reply = reply;
    s.probe.reason = reason;
    return s;
}

TEST(PortSurvey, OneLinePerPortWithTheDeviceTheReasonAndTheState) {
    PortSurvey found = device("/dev/ttyACM0", false);
    PortSurvey link = device("/dev/serial/by-id/usb-Modem-if00", true);
    link.canonical = "/dev/ttyACM0";
    PortSurvey missing = device("/dev/ttyUSB9", true);
    missing.exists = missing.characterDevice = missing.mayOpen = false;
    missing.canonical.clear();
    PortSurvey plainFile = device("/tmp/modem.txt", true);
    plainFile.characterDevice = plainFile.mayOpen = false;
    PortSurvey dialout = device("/dev/ttyS1", false);
    dialout.port = 2;
    dialout.mayOpen = false;
    dialout.group = "dialout";
    PortSurvey rootOnly = dialout;
    rootOnly.group = "root";
    PortSurvey uucpLocked = device("/dev/ttyACM0", false);
    uucpLocked.holder = 4321;
    uucpLocked.holderName = "minicom";
    uucpLocked.lockFile = "/var/lock/LCK..ttyACM0";
    PortSurvey flocked = device("/dev/ttyACM0", false);
    flocked.holder = 77;
    PortSurvey notALock = device("/dev/ttyACM0", false);
    notALock.lockTrouble = "the lock file /var/lock/LCK..ttyACM0 is a FIFO, not a lock";
    PortSurvey stable = found;
    stable.stableName = "/dev/serial/by-id/usb-Modem-if00";
    PortSurvey none;
    none.port = 3;
    PortSurvey sim;
    sim.port = 4;
    sim.target = {ComTarget::SIM, "docs/demo-line.scn", true, ""};
    sim.exists = sim.regularFile = sim.mayOpen = true;
    PortSurvey simMissing = sim;
    simMissing.exists = simMissing.regularFile = simMissing.mayOpen = false;
    PortSurvey simUnreadable = sim;
    simUnreadable.mayOpen = false;
    PortSurvey simFifo = sim;
    simFifo.regularFile = false;
    PortSurvey nullDevice = device("/dev/null", true);
    nullDevice.terminal = false;
    PortSurvey ownTerminal = device("/dev/tty", true);
    ownTerminal.controllingTerminal = true;
    PortSurvey shellPty = device("/dev/pts/3", true);
    shellPty.session = 812;
    shellPty.sessionName = "bash";

    const struct {
        PortSurvey survey;
        const char* says;
    } cases[] = {
        {found, "COM1  /dev/ttyACM0  (the 1st serial port found)  exists, may be opened, not locked"},
        {link,
         "COM1  /dev/serial/by-id/usb-Modem-if00 -> /dev/ttyACM0  (KORVEL_COM1)  exists, may be opened, not locked"},
        {missing, "COM1  /dev/ttyUSB9  (KORVEL_COM1)  does not exist"},
        {plainFile, "COM1  /tmp/modem.txt  (KORVEL_COM1)  exists, not a serial device"},
        {dialout,
         "COM2  /dev/ttyS1  (the 2nd serial port found)  exists, may not be opened (add the user to the group "
         "dialout), not locked"},
        {rootOnly,
         "COM2  /dev/ttyS1  (the 2nd serial port found)  exists, may not be opened (the user needs read and "
         "write access), not locked"},
        {uucpLocked,
         "COM1  /dev/ttyACM0  (the 1st serial port found)  exists, may be opened, locked by process 4321 "
         "(minicom) in /var/lock/LCK..ttyACM0"},
        {flocked, "COM1  /dev/ttyACM0  (the 1st serial port found)  exists, may be opened, locked by process 77"},
        {notALock,
         "COM1  /dev/ttyACM0  (the 1st serial port found)  exists, may be opened, cannot be locked: the lock file "
         "/var/lock/LCK..ttyACM0 is a FIFO, not a lock"},
        {stable,
         "COM1  /dev/ttyACM0  (the 1st serial port found)  exists, may be opened, not locked; stable name "
         "/dev/serial/by-id/usb-Modem-if00"},
        {none, "COM3  none  (no 3rd serial port found)"},
        {sim, "COM4  sim:docs/demo-line.scn  (KORVEL_COM4)  simulated line"},
        {simMissing, "COM4  sim:docs/demo-line.scn  (KORVEL_COM4)  simulated line, its file does not exist"},
        {simUnreadable, "COM4  sim:docs/demo-line.scn  (KORVEL_COM4)  simulated line, its file cannot be read"},
        {simFifo, "COM4  sim:docs/demo-line.scn  (KORVEL_COM4)  simulated line, its file is not a regular file"},
        {nullDevice, "COM1  /dev/null  (KORVEL_COM1)  exists, not a serial device"},
        {ownTerminal,
         "COM1  /dev/tty  (KORVEL_COM1)  exists, the terminal of whichever process opens it, not a serial line"},
        {shellPty,
         "COM1  /dev/pts/3  (KORVEL_COM1)  exists, the terminal of session 812 (bash), not a free serial line"},
        {withProbe(found, ProbeOutcome::ANSWERED),
         "COM1  /dev/ttyACM0  (the 1st serial port found)  exists, may be opened, not locked; modem answers OK"},
        {withProbe(found, ProbeOutcome::NO_ANSWER),
         "COM1  /dev/ttyACM0  (the 1st serial port found)  exists, may be opened, not locked; no answer to AT within "
         "2 seconds"},
        {withProbe(found, ProbeOutcome::NO_ANSWER, "AT\r\r\nERROR\r\n"),
         "COM1  /dev/ttyACM0  (the 1st serial port found)  exists, may be opened, not locked; no OK to AT within 2 "
         "seconds, it sent \"AT\\r\\r\\nERROR\\r\\n\""},
        {withProbe(found, ProbeOutcome::NOT_OPENED, "", "in use by another program"),
         "COM1  /dev/ttyACM0  (the 1st serial port found)  exists, may be opened, not locked; could not be opened: in "
         "use by another program"},
        {withProbe(found, ProbeOutcome::FAILED, "", "input/output error"),
         "COM1  /dev/ttyACM0  (the 1st serial port found)  exists, may be opened, not locked; the probe failed: "
         "input/output error"},
        {withProbe(sim, ProbeOutcome::ANSWERED),
         "COM4  sim:docs/demo-line.scn  (KORVEL_COM4)  simulated line; modem answers OK"},
    };
    for (const auto& c : cases) EXPECT_EQ(portSurveyLine(c.survey), c.says);
}

// The stable name is the link of the directory that leads to the device.
TEST(PortSurvey, TheStableNameIsTheLinkThatLeadsToTheDevice) {
    std::string dir = scratchDirectory("PortSurvey.StableName");
    std::ofstream(dir + "/ttyACM0") << "";
    std::ofstream(dir + "/ttyACM1") << "";
    ::mkdir((dir + "/by-id").c_str(), 0755);
    ASSERT_EQ(::symlink("../ttyACM1", (dir + "/by-id/usb-Other-if00").c_str()), 0);
    ASSERT_EQ(::symlink("../ttyACM0", (dir + "/by-id/usb-Modem-if00").c_str()), 0);
    char canonical[PATH_MAX];
    ASSERT_NE(::realpath((dir + "/ttyACM0").c_str(), canonical), nullptr);
    EXPECT_EQ(stableDeviceName(canonical, dir + "/by-id"), dir + "/by-id/usb-Modem-if00");
    EXPECT_EQ(stableDeviceName(canonical, dir + "/nothing-here"), "");
    EXPECT_EQ(stableDeviceName(dir + "/ttyUSB0", dir + "/by-id"), "");
}

TEST(PortSurvey, AWrongReplyIsShownOnOneLineAndCutShort) {
    PortSurvey s = withProbe(device("/dev/ttyS0", false), ProbeOutcome::NO_ANSWER);
    const std::pair<std::string, std::string> cases[] = {
        {std::string("\x01\"q\\\x7f\xff", 6), "\\x01\\\"q\\\\\\x7F\\xFF"},
        {std::string(60, 'x'), std::string(40, 'x') + "..."},
    };
    for (const auto& [reply, shown] : cases) {
        s.probe.reply = reply;
        std::string line = portSurveyLine(s);
        EXPECT_EQ(line.substr(line.find("it sent ")), "it sent \"" + shown + "\"") << shown;
    }
}

TEST(PortSurvey, APortIsUsableWhenNothingKeepsTheProgramOffItAndAProbeWasAnswered) {
    PortSurvey clear = device("/dev/ttyACM0", true);
    PortSurvey missing = clear;
    missing.exists = false;
    PortSurvey plainFile = clear;
    plainFile.characterDevice = false;
    PortSurvey denied = clear;
    denied.mayOpen = false;
    PortSurvey locked = clear;
    locked.holder = 4321;
    PortSurvey notALock = clear;
    notALock.lockTrouble = "the lock file /var/lock/LCK..ttyACM0 is a directory, not a lock";
    PortSurvey none;
    PortSurvey sim;
    sim.target = {ComTarget::SIM, "line.scn", true, ""};
    sim.exists = sim.mayOpen = true;
    sim.regularFile = true;
    PortSurvey simMissing = sim;
    simMissing.exists = false;
    PortSurvey simFolder = sim;
    simFolder.regularFile = false;
    PortSurvey notATerminal = clear;
    notATerminal.terminal = false;
    PortSurvey ownTerminal = clear;
    ownTerminal.controllingTerminal = true;
    PortSurvey sessionTerminal = clear;
    sessionTerminal.session = 812;
    const struct {
        const char* what;
        PortSurvey survey;
        bool clear, usable;
    } cases[] = {
        {"clear", clear, true, true},
        {"missing", missing, false, false},
        {"a plain file", plainFile, false, false},
        {"permission denied", denied, false, false},
        {"locked", locked, false, false},
        {"something of the lock's name that is no lock", notALock, false, false},
        {"no device", none, false, false},
        {"a simulated line", sim, true, true},
        {"a simulated line without its file", simMissing, false, false},
        {"a simulated line whose file is a folder or a FIFO", simFolder, false, false},
        {"a device that is no terminal", notATerminal, false, false},
        {"/dev/tty", ownTerminal, false, false},
        {"a session's terminal", sessionTerminal, false, false},
        {"answered", withProbe(clear, ProbeOutcome::ANSWERED), true, true},
        {"no answer", withProbe(clear, ProbeOutcome::NO_ANSWER), true, false},
        {"not opened", withProbe(clear, ProbeOutcome::NOT_OPENED), true, false},
        {"failed", withProbe(clear, ProbeOutcome::FAILED), true, false},
        {"a simulated line silent", withProbe(sim, ProbeOutcome::NO_ANSWER), true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(surveyClear(c.survey), c.clear) << c.what;
        EXPECT_EQ(portUsable(c.survey), c.usable) << c.what;
    }
}

TEST(PortSurvey, TheSessionWhoseTerminalADeviceIs) {
    // tty_nr packs the major into bits 8-15 and the minor into bits 0-7 and 20-31.
    const std::vector<std::string> stats = {
        "1 (init) S 0 1 1 0 -1 4194560 0",
        "812 (bash) S 800 812 812 34819 812 4194560 0",  // 136:3, /dev/pts/3
        "900 (a (b) c) S 1 900 900 1083392 900 0 0",     // 136:256
        "950 (getty) S 1 950 950 1089 950 0 0",          // 4:65, /dev/ttyS1
    };
    const struct {
        unsigned major, minor;
        long session;
    } cases[] = {{136, 3, 812}, {136, 256, 900}, {4, 65, 950}, {136, 4, 0}, {188, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(sessionOfTerminal(stats, c.major, c.minor), c.session) << c.major << ":" << c.minor;
}

TEST(PortSurvey, TheConfiguredPortsLine) {
    EXPECT_EQ(configuredPortLine(1, "no TOLVERN.CFG here", true), "configured: COM1 (no TOLVERN.CFG here): usable");
    EXPECT_EQ(configuredPortLine(3, "COMPORT= of TOLVERN.CFG", false),
              "configured: COM3 (COMPORT= of TOLVERN.CFG): not usable");
}

TEST(PortSurvey, Ordinals) {
    const std::pair<int, const char*> cases[] = {{1, "1st"},   {2, "2nd"},     {3, "3rd"},    {4, "4th"},
                                                 {11, "11th"}, {12, "12th"},   {13, "13th"},  {21, "21st"},
                                                 {22, "22nd"}, {103, "103rd"}, {111, "111th"}};
    for (auto [n, text] : cases) EXPECT_EQ(ordinal(n), text) << n;
}

TEST(PortSurvey, TheHolderOfALockFromProcLocks) {
    // Device numbers in hexadecimal, the inode in decimal; a waiter ("->") holds nothing.
    const std::string locks =
        "1: POSIX  ADVISORY  WRITE 812 08:01:5501 0 EOF\n"
        "2: FLOCK  ADVISORY  WRITE 4321 00:1a:7 0 EOF\n"
        "2: -> FLOCK  ADVISORY  WRITE 999 00:1a:9 0 EOF\n"
        "3: OFDLCK ADVISORY  READ  -1 00:1a:11 0 EOF\n"
        "4: FLOCK  ADVISORY  WRITE 55 00:1a:70 0 EOF\n"
        "garbled\n";
    const struct {
        unsigned major, minor;
        unsigned long inode;
        long holder;
    } cases[] = {
        {0, 0x1a, 7, 4321}, {8, 1, 5501, 812}, {0, 0x1a, 9, 0},  // only waiting
        {0, 0x1a, 11, 0},                                        // a lock of no process
        {0, 0x1a, 70, 55},  {0, 0x1b, 7, 0},   {0, 26, 8, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lockHolderInProcLocks(locks, c.major, c.minor, c.inode), c.holder) << c.minor << ":" << c.inode;
}

}  // namespace
