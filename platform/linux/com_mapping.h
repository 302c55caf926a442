// Which device stands behind COM1..COM4: the part of the BIOS COM-port
// address table on Linux.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ComTarget {
    enum Kind { NONE, DEVICE, SIM } kind = NONE;
    std::string path;    // DEVICE: the device path; SIM: the scenario file
    bool named = false;  // set by a setting rather than found among the machine's ports
    std::string setBy;   // named: where, as "KORVEL_COMn" or "FILE:LINE"; "" counts as KORVEL_COMn
};

// The setting of COMn when it has one (korvel.conf's [ports] or KORVEL_COMn:
// a device path, or "sim:" + a scenario file), otherwise the n-th serial
// port of the machine.
ComTarget comTarget(int port);
// What the setting of COMn names; NONE when it has none.
ComTarget comSetting(int port);

// The serial ports of the machine in COM order: ttyS*, then ttyACM*, then
// ttyUSB*, each by number. Other names are left out, and so is a ttyS
// device for which hasUart says false.
std::vector<std::string> orderComDevices(const std::vector<std::string>& devices,
                                         const std::function<bool(const std::string&)>& hasUart);

// Whether a ttyS device has a UART behind it (its UART type is known).
bool ttyHasUart(const std::string& device);
