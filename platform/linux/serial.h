// COM ports on Linux: COM1..COM4 mapped to serial devices.
#pragma once

#include <memory>

#include "platform/comport.h"

// The port, or nullptr when COMn has no device.
std::unique_ptr<ComPort> openLinuxComPort(int port);

// From a signal handler: lowers DTR and RTS of an open port and removes its
// lock file. Only async-signal-safe calls.
void serialEmergencyClose();
