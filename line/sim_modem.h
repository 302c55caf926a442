// A simulated Hayes-compatible modem on the simulated telephone line. It
// takes the AT commands the program sends, answers in verbal result words
// following its echo (E) and quiet (Q) settings, dials with realistic timing
// and reports the line's ring indicator. With result words on it says RING
// for each burst, in the form of the cadence report it was told to give
// (S41=1, -SDR=n, +VDR=1,n), and passes on the caller ID of a call in the
// form it was told (+VCID=n or #CID=n: 1 formatted, 2 the message in hex).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/comport.h"
#include "line/line_clock.h"
#include "line/sim_line.h"

struct ModemSetup {
    bool silent = false;           // takes no command and never answers
    double replyDelay = 0;         // seconds by which every result word comes late
    bool noRingIndicator = false;  // its RI never reaches the computer (many USB modems)
    bool compactCallerId = false;  // formatted caller ID as NMBR=5551234, with no blanks around "="
};

class SimModem {
public:
    SimModem(LineClock& clock, SimLine& line, ModemSetup setup);

    // ---- the computer's side ----------------------------------------------
    void raiseDtr();  // the port was opened
    void lowerDtr();  // the port was closed: the modem hangs up and forgets the half-typed line
    // The modem is pulled off the machine (a USB modem unplugged): every
    // access to its port fails with a device I/O error from now on.
    void unplug() { unplugged_ = true; }
    // It is plugged back in: it starts afresh from its stored profile, on
    // hook, as after power-up. A port opened before it was pulled out stays dead.
    void plugIn();
    bool unplugged() const { return unplugged_; }
    // Counts the times the modem has been plugged back in; a port belongs to one.
    int connection() const { return connection_; }
    void receive(const std::string& bytes);
    std::string take();  // every byte that has reached the computer since the last take
    bool hasInput() const { return !rx_.empty(); }
    int status() const;  // the modem-status byte: CTS, DSR, and RI while the line rings
    // Unsolicited output (line noise, a chatty modem), as tests need it.
    void emit(const std::string& bytes);

    bool offHook() const { return offHook_; }

private:
    bool unplugged_ = false;
    int connection_ = 0;
    void execute(const std::string& line);
    void reset();
    void answer();
    void dial(const std::string& dialString);
    void beginDialling(long long generation);
    void dialStep(long long generation);
    void endCall(const std::string& word);
    void abandon();
    void hookOff();
    void hookOn();
    void ringChanged(bool on);
    void callerId(const SimCaller& caller);
    bool extended(const std::string& cmd, size_t& i);
    std::string ringWord() const;
    // Runs fn after `seconds`, unless the call has been given up meanwhile.
    void later(double seconds, long long generation, std::function<void()> fn);

    void result(const std::string& word);  // a result word, unless quiet
    void send(const std::string& text);    // to the computer, late by replyDelay
    void deliver(const std::string& text);
    void echoByte(char c);
    void flushEcho();
    void note(const std::string& kind, const std::string& details = "");

    LineClock& clock_;
    SimLine& line_;
    ModemSetup setup_;

    bool dtr_ = false;
    std::string rx_;        // bytes on their way to the computer (bounded)
    std::string echoText_;  // echo not yet written to the transcript
    std::string typed_;     // the command line being typed
    bool overflow_ = false;

    // Settings; ATZ puts them back.
    bool echo_ = true;
    bool quiet_ = false;
    int x_ = 4;
    uint8_t s_[256];
    char lastMethod_ = 'T';
    int callerIdMode_ = 0;      // 0 off, 1 formatted, 2 the message in hex
    int ringReportMask_ = 0;    // -SDR=n: the cadences reported as RING 1..3
    bool ringTimings_ = false;  // +VDR=1: DRON and DROF

    // Hook and call state.
    bool offHook_ = false;
    bool calling_ = false;      // dialling, waiting for carrier or answering
    long long generation_ = 0;  // raised when a call ends: its pending steps lapse
    std::string dialText_;      // the DIAL transcript text
    std::string dialSteps_;     // the symbols to dial
    size_t dialIndex_ = 0;
    char method_ = 'T';
    int ringCount_ = 0;
    long long lastRing_ = 0;
    long long ringOffAt_ = -1;  // when the last burst ended, -1 before the first of a call
};
