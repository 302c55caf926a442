// What `korvel --ports` says of each COM port: the device it maps to and
// why, whether that exists, whether this user may open it and which process
// holds its lock, all found by looking, without opening anything (an open
// would raise DTR, and could disturb a program using the port); whether it
// is a terminal line at all (/dev/null is not), and whether it is some
// session's terminal (/dev/tty, a shell's pty) rather than a free line;
// and with --probe, whether a modem answers on it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/com_mapping.h"
#include "platform/linux/modem_probe.h"

struct PortSurvey {
    int port = 0;
    ComTarget target;
    bool exists = false;               // DEVICE: the path leads somewhere; SIM: the scenario file is there
    bool characterDevice = false;      // DEVICE: a device, not a plain file or a folder
    bool terminal = false;             // DEVICE: a terminal line (a serial port, a pty), not /dev/null or the like
    bool controllingTerminal = false;  // DEVICE: /dev/tty, the terminal of whoever opens it
    long session = 0;                  // DEVICE: the session whose controlling terminal it is, 0 for none
    std::string sessionName;           // that session leader's command name, when it can be read
    bool regularFile = false;          // SIM: the scenario file is a regular file
    std::string canonical;             // DEVICE: where the path leads
    bool mayOpen = false;              // this user may read and write the device (SIM: read the file)
    std::string group;                 // the device's group, when the user may not open it
    long holder = 0;                   // the process that holds its lock, 0 for none
    std::string holderName;            // that process's command name, when it can be read
    std::string lockFile;              // the UUCP lock naming the holder; "" for a holder of its flock
    std::string lockTrouble;           // why what stands under the lock's name is no lock; "" for none
    std::string stableName;            // DEVICE: its name under /dev/serial/by-id, when it has one the path is not
    ProbeOutcome probe;
};

// The link in `directory` that leads to the device `canonical`, as a full
// path; "" when none does. A USB modem keeps that name whatever order the
// devices come up in, where ttyACM0 may become ttyACM1.
std::string stableDeviceName(const std::string& canonical, const std::string& directory = "/dev/serial/by-id");

PortSurvey surveyComPort(int port);

// The session whose controlling terminal is the device (major, minor), as
// /proc/PID/stat texts give it ("pid (comm) state ppid pgrp session tty_nr
// ..."): the session's id, 0 when no process has it as its terminal.
long sessionOfTerminal(const std::vector<std::string>& procStats, unsigned major, unsigned minor);

// Nothing the survey sees keeps the program off the port; only such a
// port is probed, so that a port another program holds is left alone.
bool surveyClear(const PortSurvey& survey);
// The port can be had, and with a probe a modem answered on it.
bool portUsable(const PortSurvey& survey);

// One line, without its end:
// "COM1  /dev/ttyACM0  (the 1st serial port found)  exists, may be opened, not locked; modem answers OK".
std::string portSurveyLine(const PortSurvey& survey);
// "configured: COM1 (COMPORT= of TOLVERN.CFG): usable".
std::string configuredPortLine(int port, const std::string& from, bool usable);
// "1st", "2nd", "3rd", "4th", "11th", "21st".
std::string ordinal(int n);

// From the text of /proc/locks: the process holding a lock on the file of
// that inode (its file system's device numbers and its inode number); 0 for none.
long lockHolderInProcLocks(const std::string& procLocks, unsigned major, unsigned minor, unsigned long inode);

// The whole of --ports: a line for COM1..COM4 (and for the configured port,
// should it be another), each probed when asked, then the configured
// port's line. Returns the exit code: 0 when the configured port is
// usable, 1 otherwise or when the output could not be written.
int reportComPorts(int configuredPort, const std::string& configuredFrom, bool probe, const ProbeClock& clock,
                   std::FILE* out);
