#include "line/sim_line.h"

#include <algorithm>
#include <cmath>

#include "line/exchange.h"

namespace {
std::string digitsOf(const std::string& text) {
    std::string d;
    for (char c : text)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

long long micros(double seconds) { return std::llround(seconds * 1e6); }
}  // namespace

SimLine::SimLine(LineClock& clock, const std::vector<std::string>& busyNumbers) : clock_(clock) {
    for (const auto& n : busyNumbers)
        if (!digitsOf(n).empty()) busyDigits_.push_back(digitsOf(n));
}

void SimLine::ring(const std::vector<double>& onOff, int rings) {
    if (offHook_ || rings <= 0 || onOff.size() < 2) return;
    long long generation = ringGeneration_;
    long long t = clock_.now();
    ++callsRinging_;
    cadence_ = onOff;
    for (int r = 0; r < rings; ++r) {
        for (size_t i = 0; i + 1 < onOff.size(); i += 2) {
            clock_.at(t, [this, generation] { burst(generation, true); });
            t += micros(onOff[i]);
            clock_.at(t, [this, generation] { burst(generation, false); });
            t += micros(onOff[i + 1]);
        }
    }
    // The call is over when its last pause has run out.
    clock_.at(t, [this, generation] {
        if (generation == ringGeneration_ && callsRinging_ > 0) --callsRinging_;
    });
}

void SimLine::ring(const std::vector<double>& onOff, int rings, const SimCaller& caller, bool callerFirst) {
    if (offHook_ || rings <= 0 || onOff.size() < 2) return;
    long long generation = ringGeneration_;
    auto send = [this, caller, generation] {
        if (generation == ringGeneration_ && !offHook_) sendCallerId(caller);
    };
    if (callerFirst) {
        send();
        clock_.at(clock_.now() + micros(CALLER_ID_LEAD), [this, onOff, rings, generation] {
            if (generation == ringGeneration_) ring(onOff, rings);
        });
        return;
    }
    // Half a second into the pause after the first ring, or half of a shorter pause.
    double into = std::min(0.5, onOff[1] / 2);
    ring(onOff, rings);
    clock_.at(clock_.now() + micros(onOff[0] + into), send);
}

void SimLine::sendCallerId(const SimCaller& caller) {
    std::string who =
        caller.withheld == SimCaller::SHOWN ? caller.number : std::string("withheld ") + withheldWord(caller.withheld);
    if (!caller.name.empty()) who += " \"" + caller.name + "\"";
    if (caller.garbled) who += " garbled";
    clock_.note("CALLERID", who);
    for (auto& listener : callerListeners_) listener(caller);
}

void SimLine::burst(long long generation, bool on) {
    if (generation != ringGeneration_) return;
    bool before = ringIndicator();
    onBursts_ += on ? 1 : -1;
    if (onBursts_ < 0) onBursts_ = 0;
    bool after = ringIndicator();
    if (before == after) return;
    clock_.note("RI", after ? "on" : "off");
    for (auto& listener : listeners_) listener(after);
}

void SimLine::stopRinging() {
    ++ringGeneration_;
    callsRinging_ = 0;
    if (onBursts_ == 0) return;
    onBursts_ = 0;
    clock_.note("RI", "off");
    for (auto& listener : listeners_) listener(false);
}

void SimLine::seize() {
    if (offHook_) return;
    offHook_ = true;
    callTaken_ = callsRinging_ > 0;
    dialledNow_.clear();
    stopRinging();
}

void SimLine::release() {
    if (!offHook_) return;
    if (conference_)
        clock_.note("EXCHANGE", "conference ended");
    else if (held_)
        clock_.note("EXCHANGE", "the caller on hold is cut off");
    else
        endDialling();
    dialledNow_.clear();
    offHook_ = false;
    callTaken_ = held_ = conference_ = false;
}

void SimLine::flash() {
    if (conference_) {
        // A flash in a conference drops the third party.
        clock_.note("EXCHANGE", "conference ended, back to the caller");
        conference_ = false;
        callTaken_ = true;
    } else if (held_) {
        CallReading call = readCall(dialledNow_);
        held_ = false;
        if (!call.number.empty()) {
            conference_ = true;
            clock_.note("EXCHANGE", "conference of the caller with " + call.number);
        } else {
            callTaken_ = true;
            clock_.note("EXCHANGE", "back to the caller");
        }
    } else if (callTaken_ && digitsOf(dialledNow_).empty()) {
        held_ = true;
        callTaken_ = false;
        clock_.note("EXCHANGE", "caller on hold");
    } else {
        endDialling();
        callTaken_ = false;
    }
    dialledNow_.clear();
}

void SimLine::dialled(char symbol) {
    // Bounded: a modem that dials for ever costs no memory.
    if (dialledNow_.size() < 256) dialledNow_ += symbol;
}

void SimLine::dialEnded() {
    if (!conference_ || dialledNow_.empty()) return;
    clock_.note("EXCHANGE", "tones " + dialledNow_ + " heard in the conference");
    dialledNow_.clear();
}

bool SimLine::busyNumber(const std::string& digits) const {
    if (digits.empty()) return false;
    for (const auto& busy : busyDigits_)
        if (digits.rfind(busy, 0) == 0) return true;
    return false;
}

SimLine::Sound SimLine::sound() const {
    std::string digits = digitsOf(dialledNow_);
    if (!digits.empty()) {
        if (busyNumber(digits)) return Sound::BUSY;
        return Sound::QUIET;  // the called party answers without a sound
    }
    if (callTaken_) return Sound::QUIET;  // the caller is on the line
    return Sound::TONE;                   // dial tone, or the voices of a line in use
}

// Every code the exchange takes is confirmed, whether or not it changes
// the state, so that a transcript shows what each dial achieved.
void SimLine::endDialling() {
    std::string dialled;
    dialled.swap(dialledNow_);
    ServiceCode code = readServiceCode(dialled);
    switch (code.kind) {
    case ServiceCode::FORWARD_ON:
        forwarding_ = code.number;
        clock_.note("EXCHANGE", "forwarding to " + forwarding_);
        return;
    case ServiceCode::FORWARD_OFF:
        forwarding_.clear();
        clock_.note("EXCHANGE", "forwarding off");
        return;
    case ServiceCode::FORWARD_REFUSED: clock_.note("EXCHANGE", "forwarding refused: no number"); return;
    case ServiceCode::NONE: break;
    }
    CallReading call = readCall(dialled);
    if (call.number.empty()) return;
    std::string text = "call to " + call.number;
    if (!call.tail.empty()) text += " then \"" + call.tail + "\"";
    if (busyNumber(digitsOf(dialled))) text += ": busy";
    clock_.note("EXCHANGE", text);
}
