// A COM port whose every read, write and status query follows a script, for
// the channel's own behaviour (replies split over reads, a babbling device,
// device I/O errors). The platform lets a poll's time pass before each read
// and status query.
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "base/comport.h"
#include "base/runtime_error.h"

struct PortScript {
    std::string written;            // every byte the program wrote
    std::deque<std::string> reads;  // what each read gives, in turn
    std::string thenEachRead;       // what every read gives after those
    int failingReads = 0;           // so many reads raise 57 first (-1: every read)
    int failingWrites = 0;
    int failingStatus = 0;
    int status = 0;
    int readCount = 0;
    bool closed = false;
};

class ScriptedPort : public ComPort {
public:
    explicit ScriptedPort(std::shared_ptr<PortScript> script) : s_(std::move(script)) {}
    void write(const std::string& bytes) override {
        if (fails(s_->failingWrites)) raiseError(ERR_DEVICE_IO);
        s_->written += bytes;
    }
    std::string read() override {
        if (fails(s_->failingReads)) raiseError(ERR_DEVICE_IO);
        ++s_->readCount;
        if (s_->reads.empty()) return s_->thenEachRead;
        std::string next = s_->reads.front();
        s_->reads.pop_front();
        return next;
    }
    int modemStatus() override {
        if (fails(s_->failingStatus)) raiseError(ERR_DEVICE_IO);
        return s_->status;
    }
    void close() override { s_->closed = true; }

private:
    static bool fails(int& count) {
        if (count == 0) return false;
        if (count > 0) --count;
        return true;
    }
    std::shared_ptr<PortScript> s_;
};
