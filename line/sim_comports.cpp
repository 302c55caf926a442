#include "line/sim_comports.h"

#include <algorithm>

#include "base/runtime_error.h"

namespace {

// What the program sent, one transcript line for each command ended by CR.
class TxLog {
public:
    explicit TxLog(LineClock& clock) : clock_(clock) {}
    void add(const std::string& bytes) {
        for (char c : bytes) {
            if (pending_.size() < ComPort::RECEIVE_LIMIT) pending_ += c;
            if (c == '\r') flush();
        }
    }
    void flush() {
        if (pending_.empty()) return;
        clock_.note("TX", "\"" + Transcript::escape(pending_) + "\"");
        pending_.clear();
    }

private:
    LineClock& clock_;
    std::string pending_;
};

ComPort::Watch nextChange(LineClock& clock) {
    long long next = clock.nextEvent();
    return {true, -1, next < 0 ? -1 : std::max(0LL, next - clock.now())};
}

class SimModemPort : public ComPort {
public:
    SimModemPort(LineClock& clock, SimModem& modem)
        : clock_(clock), modem_(modem), tx_(clock), connection_(modem.connection()) {
        modem_.raiseDtr();
    }
    // Dropping the port without closing it (the platform going away) must
    // not reach a modem that may already be gone.
    ~SimModemPort() override = default;

    void write(const std::string& bytes) override {
        if (closed_) raiseError(ERR_BAD_FILE_NUMBER);
        clock_.catchUp();
        if (gone()) raiseError(ERR_DEVICE_IO);
        tx_.add(bytes);
        modem_.receive(bytes);
    }
    std::string read() override {
        if (closed_) raiseError(ERR_BAD_FILE_NUMBER);
        clock_.catchUp();
        if (gone()) raiseError(ERR_DEVICE_IO);
        return modem_.take();
    }
    int modemStatus() override {
        clock_.catchUp();
        if (!closed_ && gone()) raiseError(ERR_DEVICE_IO);
        return closed_ ? 0 : modem_.status();
    }
    // The line's ring indicator changes only by an event of its clock.
    Watch watchRing(bool) override { return nextChange(clock_); }
    // The modem speaks only when an event of the line's clock runs (or as
    // it answers what was sent, which is there at once).
    Watch watchInput() override {
        clock_.catchUp();
        if (closed_) return {true, -1, -1};
        // A modem gone is for the next read to find out.
        if (gone() || modem_.hasInput()) return {true, -1, 0};
        return nextChange(clock_);
    }
    void close() override {
        if (closed_) return;
        closed_ = true;
        tx_.flush();
        // A port of an earlier connection no longer reaches the modem.
        if (modem_.connection() == connection_) modem_.lowerDtr();
    }

private:
    // Unplugged, or plugged back in since this port was opened.
    bool gone() const { return modem_.unplugged() || modem_.connection() != connection_; }

    LineClock& clock_;
    SimModem& modem_;
    TxLog tx_;
    int connection_;
    bool closed_ = false;
};

// A port that exists with nothing on it: what is sent goes nowhere.
class BarePort : public ComPort {
public:
    explicit BarePort(LineClock& clock) : clock_(clock), tx_(clock) {}
    void write(const std::string& bytes) override {
        clock_.catchUp();
        tx_.add(bytes);
    }
    std::string read() override {
        clock_.catchUp();
        return "";
    }
    int modemStatus() override {
        clock_.catchUp();
        return 0;
    }
    Watch watchRing(bool) override { return {true, -1, -1}; }  // nothing rings
    Watch watchInput() override { return {true, -1, -1}; }     // nor speaks
    void close() override { tx_.flush(); }

private:
    LineClock& clock_;
    TxLog tx_;
};

}  // namespace

SimComPorts::SimComPorts(LineClock& clock, const LineSetup& setup)
    : clock_(clock), line_(clock, setup.busyNumbers), ports_(setup.ports) {
    for (const auto& [port, modemSetup] : setup.modems)
        modems_[port] = std::make_unique<SimModem>(clock, line_, modemSetup);
}

SimComPorts::~SimComPorts() = default;

std::unique_ptr<ComPort> SimComPorts::open(int port) {
    // A modem plugged in or pulled out by now is found so at this opening.
    clock_.catchUp();
    if (auto it = modems_.find(port); it != modems_.end()) {
        if (it->second->unplugged()) return nullptr;
        return std::make_unique<SimModemPort>(clock_, *it->second);
    }
    if (std::find(ports_.begin(), ports_.end(), port) != ports_.end()) return std::make_unique<BarePort>(clock_);
    return nullptr;
}

SimModem* SimComPorts::modem(int port) {
    auto it = modems_.find(port);
    return it == modems_.end() ? nullptr : it->second.get();
}
