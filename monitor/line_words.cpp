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

// What the words of one call tell of its cadence; a length of -1 did not come.
struct WordsCadence {
    char report = 0;
    float r1 = -1, p1 = -1, r2 = -1;
};

// The named cadence first, then the reported lengths, then the line's own.
int cadenceFromWords(const WordsCadence& w, bool firstBurstOnly) {
    if (w.report) {
        int code = reportedCadence(w.report);
        if (code != CADENCE_NONE) lastCadence = code;
        return code;
    }
    if (w.r1 >= 0) {
        if (firstBurstOnly) return classifyFirstBurst(w.r1);
        return classifyCadence(w.r1, w.p1 < 0 ? 0 : w.p1, w.r2 < 0 ? 0 : w.r2);
    }
    int own = settings.ringCadence;
    return own >= CADENCE_LL && own <= CADENCE_SL ? own : CADENCE_NONE;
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

void strayCallerPass() {
    LineWords& w = lineWords;
    if (!w.caller.any || ElapsedClock() - w.callerAt < CALLER_WAITS_FOR_A_CALL) return;
    logCallerWithoutCall(w.caller);
    w.caller = CallerId{};
}

void awaitLateCaller(double lastBurst) {
    if (!line().callerId) return;
    double until = lastBurst + line().ringingEndsAfter;
    while (!lineWords.caller.any && ElapsedClock() < until) hearWords();
}

bool lineFreeForDialling() {
    hearWords();
    return DialToneCheck();
}

int reportedCadence(char report) {
    for (const dos::CadenceReport& r : line().cadenceReports)
        if (r.report.size() == 1 && r.report[0] == report) return cadenceOfLabel(r.cadence);
    return CADENCE_NONE;
}

CallResult measureWordsCall(BurstTiming& t) {
    CallResult result;
    t = BurstTiming{};
    t.fromWords = true;
    t.t0 = t.r1End = ElapsedClock();
    const double endsAfter = line().ringingEndsAfter;
    WordsCadence w;
    double lastRing = t.t0;
    bool firstDone = false, cadenceKnown = false;
    for (;;) {
        std::vector<ModemEvent> rings;
        rings.swap(lineWords.rings);
        for (const ModemEvent& e : rings) {
            double now = ElapsedClock();
            if (e.kind == ModemEvent::RING) {
                if (++t.burstCount == 2) t.r2Start = t.r2End = now;
                lastRing = now;
                if (!w.report) w.report = e.report;
            } else if (e.kind == ModemEvent::BURST_TENTHS) {
                // DRON follows the end of the burst it times.
                float seconds = static_cast<float>(e.tenths) / 10.0f;
                if (t.burstCount == 1 && w.r1 < 0) {
                    w.r1 = seconds;
                    t.r1End = t.t0 + seconds;
                } else if (t.burstCount == 2 && w.r2 < 0) {
                    w.r2 = seconds;
                    t.r2End = t.r2Start + seconds;
                }
            } else if (e.kind == ModemEvent::PAUSE_TENTHS && t.burstCount == 1 && w.p1 < 0) {
                w.p1 = static_cast<float>(e.tenths) / 10.0f;  // DROF comes before the ring it precedes
            }
        }
        double now = ElapsedClock();
        bool ended = now - lastRing >= endsAfter;
        if (t.burstCount >= 1 && !firstDone) {
            firstDone = true;
            if (monitorState.abhActive) {
                abhAnswerCall(t);
                result.cadence = cadenceFromWords(w, true);
                cadenceKnown = true;
            }
        }
        // After the second burst, once its cadence can be told: by a report
        // at once, by its lengths when the second burst's DRON has come.
        if (t.burstCount >= 2 && !cadenceKnown && (w.report || w.r1 < 0 || w.r2 >= 0 || t.burstCount >= 3 || ended)) {
            cadenceKnown = true;
            result.cadence = cadenceFromWords(w, false);
            if (threeWayTrigger(result.cadence)) {
                result.threeWay = true;
                return result;
            }
            automaticAbort(result.cadence);
        }
        if (ended) break;
        hearWords();
    }
    if (!cadenceKnown) result.cadence = cadenceFromWords(w, t.burstCount < 2);
    return result;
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
