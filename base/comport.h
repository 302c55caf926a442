// One COM port as a backend provides it: a real serial device, a simulated
// modem on a simulated line, or a port with nothing attached.
#pragma once

#include <cstddef>
#include <string>

class ComPort {
public:
    // The modem's signals in the modem-status byte (the UART's layout): clear
    // to send, data set ready, ring indicator, data carrier detect.
    static constexpr int MODEM_CTS = 0x10, MODEM_DSR = 0x20, MODEM_RI = 0x40, MODEM_DCD = 0x80;
    // Bytes received and not yet read are kept up to this many; older ones
    // are dropped, so a device that babbles costs no memory.
    static constexpr size_t RECEIVE_LIMIT = 4096;

    virtual ~ComPort() = default;
    // Sends the bytes to the device. A device I/O error raises 57.
    virtual void write(const std::string& bytes) = 0;
    // Every byte that has arrived, without waiting (possibly none).
    virtual std::string read() = 0;
    // Lowers DTR and RTS and releases the device.
    virtual void close() = 0;
    // The modem-status byte: MODEM_CTS, MODEM_DSR, MODEM_RI, MODEM_DCD.
    virtual int modemStatus() = 0;
    // False once the device has shown it has no modem-status lines (a
    // pseudo-terminal, some USB adapters): modemStatus then reads as no
    // signal at all, whatever the modem does.
    virtual bool reportsModemStatus() { return true; }

    // How a wait for a change (of the ring indicator, or the next byte from
    // the device) learns of one without looking every tick.
    struct Watch {
        bool known = false;        // false: only looking tells
        int fd = -1;               // becomes readable when it may have changed
        long long dueMicros = -1;  // it may change this many microseconds from now; -1: nothing scheduled
    };
    // What the device can tell while the indicator is `ringOn` (some report
    // only one of the two edges).
    virtual Watch watchRing(bool ringOn) {
        (void)ringOn;
        return {};
    }
    // The watch's descriptor was readable: its news are taken.
    virtual void ringWatchTaken() {}
    // What tells of the device's next byte: a descriptor that becomes
    // readable then (or when the device goes), or the time at which one may
    // come. Bytes already there are due now.
    virtual Watch watchInput() { return {}; }
};
