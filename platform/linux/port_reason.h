// Why a COM port's device could not be had, or could not be hung up. The
// program only sees such a port as unavailable; the reason, with the
// device's path, is kept here and written on standard error when the
// program ends, where it does not disturb the screen.
#pragma once

#include <string>

// How opening a serial device ended.
enum class PortStatus {
    OK,
    NO_DEVICE,          // nothing there (not plugged in, or no hardware behind the name)
    PERMISSION_DENIED,  // the user may not read and write it
    HELD,               // another process has it
    NOT_SERIAL,         // a file or device that is no terminal line
    CONFIG_FAILED,      // it would not take the line settings
    FAILED,             // any other error of the system
};

struct PortFailure {
    PortStatus status = PortStatus::OK;
    std::string device;       // the path as COMn names it
    std::string canonical;    // where it leads, when that differs
    int error = 0;            // the system's error number, when there was one
    long holder = 0;          // HELD: the process named in the lock file, 0 when not known
    std::string lockFile;     // HELD: that lock file
    std::string holderName;   // HELD: the holder's command name, when it can be read
    std::string lockTrouble;  // HELD: why what stands under the lock's name is no lock; "" for a lock
    std::string group;        // PERMISSION_DENIED: the group the device belongs to
};

// The status a failed open(2) of the device stands for.
PortStatus statusOfOpenError(int error);

// One line, without its end: "COM1 is /dev/ttyACM0: permission denied; add
// the user to the group dialout".
std::string portFailureText(int port, const PortFailure& failure);
// The reason alone: "permission denied; add the user to the group dialout".
std::string portStatusText(const PortFailure& failure);
// The same for a hang-up that failed when the port was closed; error 0
// when the cause is not known.
std::string hangUpFailureText(int port, const std::string& device, int error);

// The command name of a process, "" when it cannot be read.
std::string processName(long pid);
// The name of the group that owns a device, "" when unknown.
std::string deviceGroup(const std::string& path);

// The last open of COMn failed with this; a later open that succeeds takes
// it back, since the port is then as good as ever.
void notePortFailure(int port, const PortFailure& failure);
void clearPortFailure(int port);
void noteHangUpFailure(int port, const std::string& device, int error);
// The device of the open COMn went away (unplugged, or the far end of a
// pty closed), with the system's error number of the read or write that
// found it: noted as its last failure.
void notePortGone(int port, const std::string& device, int error);
// The line noted for COMn, when it was there but could not be had (held,
// not readable, not a serial line...); "" when it was simply not found or
// nothing is noted.
std::string portTroubleLine(int port);
// Why COMn could not be had at its last opening, or went away, whatever the
// reason, with the system's own words for a device that is not there:
// "COM1 is /dev/ttyACM0: No such file or directory"; "" when nothing is noted.
std::string portMissingLine(int port);
// Every line noted, each as "korvel: " + its text + a newline, for the end
// of the program; "" when there is none.
std::string portFailureReport();
void clearPortFailureReport();
