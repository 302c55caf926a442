// The simulated telephone line: scripted incoming calls that ring, the dial
// tone, busy numbers, and the exchange with its call-forwarding state.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "line/exchange.h"
#include "line/line_clock.h"

class SimLine {
public:
    SimLine(LineClock& clock, const std::vector<std::string>& busyNumbers);

    // ---- scripted events ------------------------------------------------
    // An incoming call: the on and off seconds played `rings` times from now.
    // A call that comes while the line is off hook never rings (the caller
    // hears busy).
    void ring(const std::vector<double>& onOff, int rings);
    // The same with the caller's identity, which the exchange sends in the
    // first long pause (between the first ring and the second), or, with
    // callerFirst, before the first ring, which then comes CALLER_ID_LEAD
    // seconds later.
    void ring(const std::vector<double>& onOff, int rings, const SimCaller& caller, bool callerFirst);
    // Caller ID with no ring after it (a waiting call, a stray message).
    void sendCallerId(const SimCaller& caller);
    void setDialTone(bool on) { dialTone_ = on; }

    // ---- what a modem on the line sees and does --------------------------
    bool ringIndicator() const { return onBursts_ > 0; }
    bool dialTone() const { return dialTone_; }
    // Told of every change of the ring indicator.
    void onRingChange(std::function<void(bool)> listener) { listeners_.push_back(std::move(listener)); }
    // Told of every caller ID the exchange sends.
    void onCallerId(std::function<void(const SimCaller&)> listener) { callerListeners_.push_back(std::move(listener)); }
    // The on and off seconds of the call that rang last, as a modem that
    // tells cadences apart hears them; empty before the first.
    const std::vector<double>& cadence() const { return cadence_; }
    void seize();    // off hook: a ringing call is taken and stops ringing
    void release();  // on hook: the exchange reads what was dialled
    // A hook flash: a taken caller goes on hold; with a caller on hold, a
    // number dialled since is conferenced in (nothing dialled: back to the
    // caller); otherwise the exchange reads what was dialled. Then dial tone.
    void flash();
    // One symbol dialled: a digit, '*', '#', 'A'..'D', or ',' for a pause.
    void dialled(char symbol);
    // A dial that went back to command mode still off hook (";"): the tones
    // of it are heard in a conference.
    void dialEnded();

    // What the line sounds like to a modem listening after its dialling:
    // quiet (a called party or a taken caller who says nothing), busy, or
    // a tone (dial tone, or the voices of a line in use).
    enum class Sound { QUIET, BUSY, TONE };
    Sound sound() const;

    // The exchange's forwarding state: the number calls go to, "" when off.
    const std::string& forwarding() const { return forwarding_; }

    // Seconds from the caller ID sent before the first ring to that ring.
    static constexpr double CALLER_ID_LEAD = 2.0;

private:
    void burst(long long call, bool on);
    void stopRinging();
    void endDialling();  // the exchange acts on what was dialled
    bool busyNumber(const std::string& digits) const;

    LineClock& clock_;
    std::vector<std::string> busyDigits_;
    std::vector<std::function<void(bool)>> listeners_;
    std::vector<std::function<void(const SimCaller&)>> callerListeners_;
    std::vector<double> cadence_;
    bool dialTone_ = true;
    bool offHook_ = false;
    int onBursts_ = 0;              // bursts sounding now (calls may overlap)
    long long ringGeneration_ = 0;  // raised when ringing is stopped: pending bursts lapse
    long long callsRinging_ = 0;    // calls whose cadence has not yet run out
    bool callTaken_ = false;        // the line was seized while a call rang
    bool held_ = false;             // that caller is on hold after a flash
    bool conference_ = false;       // the held caller is conferenced with a third party
    std::string dialledNow_;        // since going off hook or the last flash
    std::string forwarding_;
};
