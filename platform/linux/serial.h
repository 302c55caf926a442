// COM ports on Linux: COM1..COM4 mapped to serial devices.
#pragma once

#include <memory>

#include "base/comport.h"
#include "platform/linux/com_mapping.h"
#include "platform/linux/port_reason.h"

// The port, or nullptr when COMn has no device.
std::unique_ptr<ComPort> openLinuxComPort(int port);
// COMn on the device `target` names, as the caller found it: a port is
// looked up once for each open, so that what is opened is what was looked
// at. How the open ended comes back in `why` (status OK when it was opened).
std::unique_ptr<ComPort> openLinuxComPortWithReason(int port, const ComTarget& target, PortFailure& why);

// The open port's descriptor when the program has read the port since the
// last call, so that a wait ends as soon as more of a reply arrives; -1
// otherwise, so that bytes nobody is reading cannot keep waking the program.
int serialReplyFd();

// From a signal handler: lowers DTR and RTS of an open port and removes its
// lock file. Only async-signal-safe calls.
void serialEmergencyClose();
