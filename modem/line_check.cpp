#include "modem/line_check.h"

#include <cstdio>

#include "modem/caller_display.h"
#include "modem/result_words.h"

namespace {

// A modem answers a command within a fraction of a second; a reset takes longer.
constexpr double REPLY_WAIT = 3.0;
constexpr double SETTLE = 0.2;
// How often RI is looked at: often enough to time a burst of 0.2 s.
constexpr double POLL_STEP = 0.02;
// What one printed line of the modem's may hold.
constexpr size_t SHOWN_CELLS = 200;
// Result words on, echo off, no answering by itself, busy and dial-tone detection.
constexpr const char* WORDS_ON = "ATX4S0=0E0Q0V1";

const char* const CALLER_ID_COMMANDS[] = {"AT+VCID=1", "AT#CID=1", "AT%CCID=1", "AT*ID1"};
const char* const CADENCE_REPORT_COMMANDS[] = {"ATS41=1", "AT-SDR=7", "AT+VDR=1,0"};

struct Check {
    Check(LineCheckPort& p, const std::function<void(const std::string&)>& out_) : port(p), print(out_) {}
    LineCheckPort& port;
    const std::function<void(const std::string&)>& print;
    double start = 0;
    ModemWordReader reader;
    LineCheckOutcome out;
    bool inCall = false;
    double lastRing = 0;
    int lastRi = 0;
    bool listening = false;

    double elapsed() { return port.now() - start; }

    void say(const std::string& text) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "[%6.1f s] ", elapsed());
        print(stamp + text);
    }

    void ring(const char* how) {
        if (!inCall) {
            inCall = true;
            out.callHeard = true;
            say(std::string("a call rings (") + how + ")");
        }
        lastRing = port.now();
    }

    // The events of what has arrived; the result word among them, if any.
    bool take(ResultWord& word) {
        std::vector<ModemEvent> events;
        readModemBytes(reader, port.read(), events);
        bool result = false;
        for (const auto& e : events) {
            if (e.kind == ModemEvent::RESULT && !result) {
                result = true;
                word = e.word;
                if (!listening) continue;  // the command's own reply is told with the command
            }
            if (!listening && e.kind == ModemEvent::UNKNOWN) continue;  // the echo of a command
            say("modem: " + callerTextForTerminal(describeModemEvent(e), SHOWN_CELLS));
            switch (e.kind) {
            case ModemEvent::RING:
                ++out.ringWords;
                if (e.report) out.cadenceReported = true;
                ring("RING");
                break;
            case ModemEvent::BURST_TENTHS:
            case ModemEvent::PAUSE_TENTHS: out.cadenceReported = true; break;
            case ModemEvent::CALLER: out.callerHeard = true; break;
            default: break;
            }
        }
        out.badPackets = reader.badPackets;
        return result;
    }

    void pollRi() {
        if (!out.ringReportable) return;
        int ri = port.ringIndicator();
        if (ri < 0) {
            out.ringReportable = false;
            say("this device cannot report RI (it has no modem-status lines): only the modem's words can tell a call");
            return;
        }
        if (ri == lastRi) return;
        lastRi = ri;
        ++out.ringEdges;
        say(ri ? "RI on" : "RI off");
        if (ri)
            ring("RI");
        else
            lastRing = port.now();
    }

    // Sends a command and waits for its result word; "" when none came.
    std::string command(const std::string& text) {
        port.write(text + "\r");
        double deadline = port.now() + REPLY_WAIT;
        ResultWord word = ResultWord::OK;
        for (;;) {
            if (take(word)) {
                std::string said = resultWordText(word);
                say(text + ": " + said);
                return said;
            }
            double left = deadline - port.now();
            if (left <= 0) break;
            port.waitAtMost(left < POLL_STEP ? left : POLL_STEP);
            pollRi();
        }
        say(text + ": no answer");
        return "";
    }

    std::string firstAnsweringOk(const std::vector<std::string>& commands, const char* what) {
        for (const auto& c : commands) {
            if (command(c) == "OK") return c;
        }
        say(std::string("the modem took none of the ") + what + " commands");
        return "";
    }

    void pause(double seconds) {
        double until = port.now() + seconds;
        ResultWord ignored;
        while (port.now() < until) {
            port.waitAtMost(until - port.now() < POLL_STEP ? until - port.now() : POLL_STEP);
            take(ignored);
        }
    }
};

void judge(LineCheckOutcome& out, int seconds) {
    auto& v = out.verdict;
    auto& s = out.settings;
    bool words = false;
    std::string times = std::to_string(out.ringWords) + (out.ringWords == 1 ? " time" : " times");
    if (!out.callHeard) {
        v.push_back("no call came within " + std::to_string(seconds) + " s: ring the line while the check listens");
    } else if (!out.ringReportable && out.ringWords > 0) {
        v.push_back("this device cannot report RI, and the modem said RING " + times + ": use ring-source = \"words\"");
        words = true;
    } else if (out.ringEdges == 0 && out.ringWords > 0) {
        v.push_back("RI did not change while the modem said RING " + times + ": use ring-source = \"words\"");
        words = true;
    } else if (out.ringEdges > 0 && out.ringWords == 0) {
        v.push_back("RI changed " + std::to_string(out.ringEdges) +
                    " times and the modem said no RING: the ring indicator hears the calls (ring-source = "
                    "\"indicator\", the default)");
    } else if (out.ringEdges > 0) {
        v.push_back("RI changed " + std::to_string(out.ringEdges) + " times and the modem said RING " + times +
                    ": either hears the calls (ring-source = \"indicator\", the default, or \"auto\")");
    }
    if (out.badPackets > 0)
        v.push_back(std::to_string(out.badPackets) +
                    " caller-ID packet(s) came with a wrong length or checksum and were dropped");
    if (out.callerHeard) {
        v.push_back("caller ID came: use caller-id = true");
    } else if (out.callHeard && !out.callerIdCommand.empty()) {
        v.push_back("no caller ID came although the modem took " + out.callerIdCommand +
                    ": the line may not have the service, or the modem may pass it on in a form not read here");
    }
    if (out.cadenceReported)
        v.push_back("the modem named the cadence itself: use cadence-report-command = \"" + out.cadenceReportCommand +
                    "\"");
    if (words) s.push_back("ring-source = \"words\"");
    if (out.callerHeard) {
        s.push_back("caller-id = true");
        if (!out.callerIdCommand.empty()) s.push_back("caller-id-command = \"" + out.callerIdCommand + "\"");
    }
    if (out.cadenceReported && !out.cadenceReportCommand.empty())
        s.push_back("cadence-report-command = \"" + out.cadenceReportCommand + "\"");
    if (!s.empty()) s.insert(s.begin(), "[line]");
}

}  // namespace

LineCheckCommands commonLineCheckCommands() {
    LineCheckCommands c;
    c.callerId.assign(std::begin(CALLER_ID_COMMANDS), std::end(CALLER_ID_COMMANDS));
    c.cadenceReport.assign(std::begin(CADENCE_REPORT_COMMANDS), std::end(CADENCE_REPORT_COMMANDS));
    return c;
}

LineCheckOutcome runLineCheck(LineCheckPort& port, const LineCheckCommands& commands, int seconds, int ringingEndsAfter,
                              const std::function<void(const std::string&)>& print) {
    Check check{port, print};
    check.start = port.now();
    check.pause(SETTLE);
    check.pollRi();
    std::string reset = check.command("ATZ");
    if (reset.empty()) reset = check.command("AT");
    check.out.modemAnswered = !reset.empty();
    if (!check.out.modemAnswered) {
        check.out.verdict.push_back("no modem answered on the port: see korvel --ports --probe");
        return check.out;
    }
    check.pause(SETTLE);
    check.command(WORDS_ON);
    check.out.callerIdCommand = check.firstAnsweringOk(commands.callerId, "caller-ID");
    check.out.cadenceReportCommand = check.firstAnsweringOk(commands.cadenceReport, "cadence-report");
    check.listening = true;
    check.say("listening for up to " + std::to_string(seconds) + " s: ring the line now");
    double deadline = check.start + seconds;
    ResultWord ignored;
    for (;;) {
        check.pollRi();
        check.take(ignored);
        double now = port.now();
        if (check.inCall && now - check.lastRing >= ringingEndsAfter) {
            check.say("the call has ended (" + std::to_string(ringingEndsAfter) + " s without a ring)");
            break;
        }
        if (now >= deadline) {
            check.say("time is up");
            break;
        }
        double left = deadline - now;
        port.waitAtMost(left < POLL_STEP ? left : POLL_STEP);
    }
    std::vector<ModemEvent> rest;
    endModemBytes(check.reader, rest);
    judge(check.out, seconds);
    return check.out;
}

int lineCheckExitCode(const LineCheckOutcome& outcome) { return outcome.callHeard ? 0 : 1; }
