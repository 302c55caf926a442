// Which device stands behind COM1..COM4: the part of the BIOS COM-port
// address table on Linux.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ComTarget {
    enum Kind { NONE, DEVICE, SIM } kind = NONE;
    std::string path;  // DEVICE: the device path; SIM: the scenario file
    bool named = false;  // set by KORVEL_COMn rather than found among the machine's ports
};

// KORVEL_COMn when it is set (a device path, or "sim:" + a scenario file),
// otherwise the n-th serial port of the machine.
ComTarget comTarget(int port);
// What KORVEL_COMn names; NONE when it is not set.
ComTarget comSetting(int port);

// The serial ports of the machine in COM order: ttyS*, then ttyACM*, then
// ttyUSB*, each by number. Other names are left out, and so is a ttyS
// device for which hasUart says false.
std::vector<std::string> orderComDevices(const std::vector<std::string>& devices,
                                         const std::function<bool(const std::string&)>& hasUart);

// Whether a ttyS device has a UART behind it (its UART type is known).
bool ttyHasUart(const std::string& device);
