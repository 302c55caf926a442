// One COM port as a backend provides it: a real serial device, a simulated
// modem on a simulated line, or a port with nothing attached.
#pragma once

#include <string>

class ComPort {
public:
    virtual ~ComPort() = default;
    // Sends the bytes to the device. A device I/O error raises 57.
    virtual void write(const std::string& bytes) = 0;
    // Every byte that has arrived, without waiting (possibly none).
    virtual std::string read() = 0;
    // The modem-status byte: dos::MODEM_CTS, MODEM_DSR, MODEM_RI, MODEM_DCD.
    virtual int modemStatus() = 0;
    // False once the device has shown it has no modem-status lines (a
    // pseudo-terminal, some USB adapters): modemStatus then reads as no
    // signal at all, whatever the modem does.
    virtual bool reportsModemStatus() { return true; }
    // Lowers DTR and RTS and releases the device.
    virtual void close() = 0;
};
