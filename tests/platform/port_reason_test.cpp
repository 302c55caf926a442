// What is said about a COM port that could not be had or hung up.
#include "platform/linux/port_reason.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(PortReason, EachReasonInOneLineWithTheDevice) {
    auto failure = [](PortStatus status) {
        PortFailure f;
        f.status = status;
        f.device = "/dev/ttyACM0";
        return f;
    };
    PortFailure dialout = failure(PortStatus::PERMISSION_DENIED);
    dialout.group = "dialout";
    PortFailure rootOnly = failure(PortStatus::PERMISSION_DENIED);
    rootOnly.group = "root";
    PortFailure locked = failure(PortStatus::HELD);
    locked.holder = 4321;
    locked.holderName = "minicom";
    locked.lockFile = "/var/lock/LCK..ttyACM0";
    PortFailure notALock = failure(PortStatus::HELD);
    notALock.lockFile = "/var/lock/LCK..ttyACM0";
    notALock.lockTrouble = "the lock file /var/lock/LCK..ttyACM0 is a FIFO, not a lock";
    PortFailure viaLink = failure(PortStatus::NO_DEVICE);
    viaLink.device = "/dev/serial/by-id/usb-Modem-if00";
    viaLink.canonical = "/dev/ttyACM0";
    PortFailure settings = failure(PortStatus::CONFIG_FAILED);
    settings.error = EINVAL;
    PortFailure other = failure(PortStatus::FAILED);
    other.error = ENOMEM;

    const struct {
        PortFailure failure;
        const char* says;
    } cases[] = {
        {failure(PortStatus::NO_DEVICE), "COM2 is /dev/ttyACM0: no such device"},
        {dialout, "COM2 is /dev/ttyACM0: permission denied; add the user to the group dialout"},
        {rootOnly, "COM2 is /dev/ttyACM0: permission denied; the user needs read and write access to it"},
        {locked, "COM2 is /dev/ttyACM0: held by process 4321 (minicom), according to /var/lock/LCK..ttyACM0"},
        {failure(PortStatus::HELD), "COM2 is /dev/ttyACM0: in use by another program"},
        {notALock,
         "COM2 is /dev/ttyACM0: it cannot be locked: the lock file /var/lock/LCK..ttyACM0 is a FIFO, not a lock"},
        {failure(PortStatus::NOT_SERIAL), "COM2 is /dev/ttyACM0: not a serial device"},
        {settings,
         "COM2 is /dev/ttyACM0: it would not take 1200 bit/s, 8 data bits, no parity, 1 stop bit (Invalid argument)"},
        {other, "COM2 is /dev/ttyACM0: it could not be opened (Cannot allocate memory)"},
        {viaLink, "COM2 is /dev/serial/by-id/usb-Modem-if00 (/dev/ttyACM0): no such device"},
    };
    for (const auto& c : cases) EXPECT_EQ(portFailureText(2, c.failure), c.says);
    EXPECT_EQ(hangUpFailureText(1, "/dev/ttyUSB0", EIO),
              "COM1 is /dev/ttyUSB0: DTR and RTS could not be lowered (Input/output error), so the modem may not have "
              "hung up");
}

TEST(PortReason, OpenErrorsAsReasons) {
    const struct {
        int error;
        PortStatus status;
    } cases[] = {
        {ENOENT, PortStatus::NO_DEVICE},         {ENXIO, PortStatus::NO_DEVICE},         {EIO, PortStatus::NO_DEVICE},
        {EACCES, PortStatus::PERMISSION_DENIED}, {EPERM, PortStatus::PERMISSION_DENIED}, {EBUSY, PortStatus::HELD},
        {ENOTTY, PortStatus::NOT_SERIAL},        {ENOMEM, PortStatus::FAILED},
    };
    for (const auto& c : cases) EXPECT_EQ(statusOfOpenError(c.error), c.status) << c.error;
}

TEST(PortReason, TheReportHoldsTheLastFailureOfEachPortUntilItOpens) {
    clearPortFailureReport();
    PortFailure missing;
    missing.status = PortStatus::NO_DEVICE;
    missing.device = "/dev/ttyUSB3";
    notePortFailure(3, missing);
    PortFailure held;
    held.status = PortStatus::HELD;
    held.device = "/dev/ttyUSB1";
    notePortFailure(1, missing);
    notePortFailure(1, held);  // the later one tells how things stand
    noteHangUpFailure(2, "/dev/ttyS0", EIO);
    noteHangUpFailure(2, "/dev/ttyS0", EIO);  // said once
    EXPECT_EQ(portFailureReport(),
              "korvel: COM1 is /dev/ttyUSB1: in use by another program\n"
              "korvel: COM3 is /dev/ttyUSB3: no such device\n"
              "korvel: COM2 is /dev/ttyS0: DTR and RTS could not be lowered (Input/output error), so the modem may not "
              "have hung up\n");
    // Only a port that is there but cannot be had has a trouble for the screen.
    EXPECT_EQ(portTroubleLine(1), "COM1 is /dev/ttyUSB1: in use by another program");
    EXPECT_EQ(portTroubleLine(3), "");
    notePortFailure(1, missing);
    EXPECT_EQ(portTroubleLine(1), "");
    notePortFailure(1, held);
    notePortFailure(3, PortFailure{});  // COM3 opened after all
    clearPortFailure(1);
    EXPECT_EQ(portTroubleLine(1), "");
    EXPECT_EQ(portFailureReport().find("COM3"), std::string::npos);
    EXPECT_EQ(portFailureReport().find("COM1"), std::string::npos);
    clearPortFailureReport();
    EXPECT_EQ(portFailureReport(), "");
}

// What a machine with no screen says of a missing port: whatever the reason,
// with the device and the system's own words, a device gone while open too;
// the port opened again takes it back.
TEST(PortReason, AMissingPortSaysItsDeviceAndTheSystemsReason) {
    clearPortFailureReport();
    PortFailure missing;
    missing.status = PortStatus::NO_DEVICE;
    missing.device = "/dev/serial/by-id/usb-Modem";
    missing.error = ENOENT;
    notePortFailure(1, missing);
    EXPECT_EQ(portMissingLine(1), "COM1 is /dev/serial/by-id/usb-Modem: No such file or directory");
    PortFailure denied;
    denied.status = PortStatus::PERMISSION_DENIED;
    denied.device = "/dev/ttyACM0";
    notePortFailure(2, denied);
    EXPECT_EQ(portMissingLine(2), portTroubleLine(2));
    struct {
        int error;
        const char* said;
    } const gone[] = {
        {EIO, "COM3 is /dev/ttyUSB0: the device went away (Input/output error)"},
        {0, "COM3 is /dev/ttyUSB0: the device hung up"},
    };
    for (const auto& g : gone) {
        notePortGone(3, "/dev/ttyUSB0", g.error);
        EXPECT_EQ(portMissingLine(3), g.said);
        EXPECT_EQ(portTroubleLine(3), "");  // not there: the screen says "not found" alone
        EXPECT_NE(portFailureReport().find(std::string("korvel: ") + g.said + "\n"), std::string::npos);
    }
    clearPortFailure(3);
    EXPECT_EQ(portMissingLine(3), "");
    EXPECT_EQ(portMissingLine(4), "");
    clearPortFailureReport();
    EXPECT_EQ(portMissingLine(1), "");
}

}  // namespace
