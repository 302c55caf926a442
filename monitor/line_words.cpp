#include "monitor/line_words.h"

#include "clock/clock.h"
#include "config/settings.h"
#include "modem/caller_display.h"
#include "modem/channel.h"
#include "modem/dialling.h"
#include "monitor/actions.h"
#include "monitor/calllog.h"
#include "monitor/forwarding.h"
#include "monitor/monitor.h"
#include "platform/dos.h"

namespace {
const dos::LineSettings& line() { return dos::machineSettings().line; }

bool isRingWord(const ModemEvent& e) {
    return e.kind == ModemEvent::RING || e.kind == ModemEvent::BURST_TENTHS || e.kind == ModemEvent::PAUSE_TENTHS;
}

int cadenceOfLabel(const std::string& label) {
    for (int code = CADENCE_LL; code <= CADENCE_SL; ++code)
        if (cadenceLabel(code) == label) return code;
    return CADENCE_NONE;
}
}  // namespace

bool ringsFromWordsOnly() { return line().ringSource == dos::RingSource::WORDS; }
bool ringsFromWords() { return line().ringSource != dos::RingSource::INDICATOR; }

void hearWords() {
    if (!modemWordsWanted()) return;
    LineWords& w = lineWords;
    std::vector<ModemEvent> events;
    ReadModemWords(w.reader, events);
    for (const ModemEvent& e : events) {
        if (e.kind == ModemEvent::CALLER) {
            if (!w.caller.any) w.callerAt = ElapsedClock();
            noteCaller(w.caller, e);
        } else if (isRingWord(e)) {
            w.rings.push_back(e);
        }
        // Result words answer the program's own commands, which have had
        // what they waited for; any other line is nothing to act on.
    }
}

void dropRingWords() { lineWords.rings.clear(); }

void strayCallerPass() {
    LineWords& w = lineWords;
    if (!w.caller.any || ElapsedClock() - w.callerAt < CALLER_WAITS_FOR_A_CALL) return;
    logCallerWithoutCall(w.caller);
    w.caller = CallerId{};
}

namespace {
// What came from 5 s before t0 on, taken away so that no later call gets it too.
CallerId takeCallerFor(double t0) {
    LineWords& w = lineWords;
    if (!w.caller.any) return {};
    if (w.callerAt < t0 - CALLER_WAITS_FOR_A_CALL) {
        strayCallerPass();
        return {};
    }
    CallerId caller = w.caller;
    w.caller = CallerId{};
    return caller;
}

void awaitLateCaller(double lastBurst) {
    double until = lastBurst + line().ringingEndsAfter;
    while (!lineWords.caller.any && ElapsedClock() < until) hearWords();
}

enum class Await { RING, LENGTH };

// Reads the words of a call being timed until the next RING (taken, and
// noted as the call's last) or the next length the modem reports (DRON),
// or until ringing-ends-after seconds pass with no RING: true when the
// word came. A RING ends the wait for a length unread, for the next step.
bool awaitWord(Call& call, Await what) {
    LineWords& w = lineWords;
    for (;;) {
        std::vector<ModemEvent> rings;
        rings.swap(w.rings);
        for (size_t i = 0; i < rings.size(); ++i) {
            const ModemEvent& e = rings[i];
            bool found = false;
            if (e.kind == ModemEvent::RING) {
                if (what == Await::LENGTH) {
                    w.rings.assign(rings.begin() + static_cast<long>(i), rings.end());
                    return false;
                }
                call.lastRing = ElapsedClock();
                if (!call.report) call.report = e.report;
                found = true;
            } else if (e.kind == ModemEvent::BURST_TENTHS) {
                w.lengthsReported = true;
                int burst = call.burstCount - 1;
                if (burst >= 0 && burst < 2 && call.burstLength[burst] < 0)
                    call.burstLength[burst] = static_cast<float>(e.tenths) / 10.0f;
                found = what == Await::LENGTH;
            } else if (e.kind == ModemEvent::PAUSE_TENTHS && call.burstCount == 1 && call.pauseLength < 0) {
                call.pauseLength = static_cast<float>(e.tenths) / 10.0f;  // DROF comes before the ring it precedes
            }
            if (found) {
                w.rings.assign(rings.begin() + static_cast<long>(i) + 1, rings.end());
                return true;
            }
        }
        if (ElapsedClock() - call.lastRing >= line().ringingEndsAfter) return false;
        hearWords();
    }
}
}  // namespace

bool lineFreeForDialling() {
    hearWords();
    return DialToneCheck();
}

int reportedCadence(char report) {
    for (const dos::CadenceReport& r : line().cadenceReports)
        if (r.report.size() == 1 && r.report[0] == report) return cadenceOfLabel(r.cadence);
    return CADENCE_NONE;
}

Call wordsFirstBurst() {
    Call call;
    call.fromWords = true;
    call.t0 = call.r1End = call.lastRing = ElapsedClock();
    call.burstCount = 1;
    auto& rings = lineWords.rings;
    if (!rings.empty()) {
        call.report = rings.front().report;
        rings.erase(rings.begin());
    }
    if (lineWords.lengthsReported && awaitWord(call, Await::LENGTH)) call.r1End = call.t0 + call.burstLength[0];
    return call;
}

bool wordsSecondBurst(Call& call) {
    if (!awaitWord(call, Await::RING)) {
        call.r2Start = ElapsedClock();
        return false;
    }
    call.burstCount = 2;
    call.r2Start = call.r2End = call.lastRing;
    if (lineWords.lengthsReported && awaitWord(call, Await::LENGTH)) call.r2End = call.r2Start + call.burstLength[1];
    return true;
}

void wordsFurtherBursts(Call& call) {
    while (awaitWord(call, Await::RING)) call.burstCount++;
}

int wordsCadence(const Call& call) {
    if (call.report) {
        int code = reportedCadence(call.report);
        if (code != CADENCE_NONE) lastCadence = code;
        return code;
    }
    if (call.burstLength[0] >= 0) {
        if (call.answered) return classifyFirstBurst(call.burstLength[0]);
        float r2 = call.burstCount >= 2 && call.burstLength[1] >= 0 ? call.burstLength[1] : 0;
        return classifyCadence(call.burstLength[0], call.pauseLength < 0 ? 0 : call.pauseLength, r2);
    }
    int own = settings.ringCadence;
    return own >= CADENCE_LL && own <= CADENCE_SL ? own : CADENCE_NONE;
}

bool ringWordStartsACall() {
    hearWords();
    auto& rings = lineWords.rings;
    while (!rings.empty() && rings.front().kind != ModemEvent::RING) rings.erase(rings.begin());
    if (rings.empty() || !ringsFromWords()) {
        dropRingWords();
        return false;
    }
    if (!ringsFromWordsOnly()) {
        // "auto": RI times the call when it is on (at the next pass).
        if (RingIndicator()) {
            dropRingWords();
            return false;
        }
        if (!lineWords.wordsTookACall) {
            // Said once: the user learns that this device's RI is of no use.
            lineWords.wordsTookACall = true;
            dos::noteAtEnd(dos::NoticeLevel::NOTICE,
                           "korvel: the ring indicator of COM" + std::to_string(settings.comPort) +
                               " stayed off while the modem said RING: the call was taken from the modem's words"
                               " (ring-source = \"words\" would not look at RI at all)");
        }
    }
    return true;
}

CallerId callerOfCall(const Call& call) {
    if (!modemWordsWanted()) return {};
    hearWords();
    if (!call.fromWords) {
        // The ring words of a call the indicator timed are that call's.
        dropRingWords();
        // The timing ended a pause after the last burst; caller ID may come
        // up to ringing-ends-after seconds after that burst.
        if (line().callerId && !call.threeWay)
            awaitLateCaller(ElapsedClock() - monitorState.maxPause - 0.5 - settings.delayAdjust);
        dropRingWords();
    }
    return takeCallerFor(call.t0);
}

std::string callerPrivacyWord(const CallerId& caller) {
    if (!caller.number.empty()) return "";
    switch (caller.numberPrivacy != CallerPrivacy::NONE ? caller.numberPrivacy : caller.namePrivacy) {
    case CallerPrivacy::PRIVATE: return "private";
    case CallerPrivacy::OUT_OF_AREA: return "out-of-area";
    case CallerPrivacy::ANONYMOUS: return "anonymous";
    case CallerPrivacy::NONE: break;
    }
    return "";
}

std::string callerLogText(const CallerId& caller) {
    if (!caller.any) return "";
    std::string number = callerTextForScreen(caller.number, CALLER_NUMBER_CELLS);
    std::string name = callerTextForScreen(caller.name, CALLER_NAME_CELLS);
    std::string text;
    if (!number.empty()) {
        text = " from " + number;
    } else {
        CallerPrivacy why = caller.numberPrivacy != CallerPrivacy::NONE ? caller.numberPrivacy : caller.namePrivacy;
        if (why == CallerPrivacy::NONE && name.empty()) return "";  // only a date and time came
        text = std::string(" from ") + (why == CallerPrivacy::NONE ? "unknown number" : privacyText(why));
    }
    if (!name.empty()) text += " (" + name + ")";
    return text;
}
