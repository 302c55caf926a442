#include "monitor/line_words.h"

#include "clock/clock.h"
#include "config/settings.h"
#include "modem/channel.h"
#include "modem/dialling.h"
#include "monitor/call_command.h"
#include "monitor/calllog.h"
#include "monitor/monitor_state.h"
#include "platform/dos.h"

namespace {
const dos::LineSettings& line() { return dos::machineSettings().line; }

bool isRingWord(const ModemEvent& e) {
    return e.kind == ModemEvent::RING || e.kind == ModemEvent::BURST_TENTHS || e.kind == ModemEvent::PAUSE_TENTHS;
}

}  // namespace

bool ringsFromWordsOnly() { return line().ringSource == dos::RingSource::WORDS; }
bool ringsFromWords() { return line().ringSource != dos::RingSource::INDICATOR; }

namespace {
// Caller ID goes to the caller waiting for a call, ring words into
// lineWords.rings. When caller ID begins, the clock is read for the time it
// came; with `stamp` false (words a wait of the ring indicator took while a
// call rang, which are that call's whatever their time) it is read at the
// next read of the words instead, as if they had come with it.
void takeEvents(const std::vector<ModemEvent>& events, bool stamp) {
    LineWords& w = lineWords;
    for (const ModemEvent& e : events) {
        if (e.kind == ModemEvent::CALLER) {
            if (!w.caller.any) w.callerAt = stamp ? ElapsedClock() : CALLER_NOT_STAMPED;
            noteCaller(w.caller, e);
        } else if (isRingWord(e)) {
            w.rings.push_back(e);
        }
        // Result words answer the program's own commands, which have had
        // what they waited for; any other line is nothing to act on.
    }
}

void takeBytes(const std::string& bytes, bool stamp) {
    std::vector<ModemEvent> events;
    readModemBytes(lineWords.reader, bytes, events);
    takeEvents(events, stamp);
}
}  // namespace

void hearWords() {
    if (!modemWordsWanted()) return;
    LineWords& w = lineWords;
    std::vector<ModemEvent> events;
    ReadModemWords(w.reader, events);
    if (w.caller.any && w.callerAt == CALLER_NOT_STAMPED) w.callerAt = ElapsedClock();
    takeEvents(events, true);
}

void hearBytes(const std::string& bytes) {
    if (modemWordsWanted() && !bytes.empty()) takeBytes(bytes, false);
}

ModemBytesHeard wordsOfWaits() {
    if (!modemWordsWanted()) return {};
    return [](const std::string& bytes) { takeBytes(bytes, true); };
}

void dropRingWords() { lineWords.rings.clear(); }

void strayCallerPass() {
    LineWords& w = lineWords;
    if (!w.caller.any || w.callerAt == CALLER_NOT_STAMPED || ElapsedClock() - w.callerAt < CALLER_WAITS_FOR_A_CALL)
        return;
    announceCallerWithoutCall(w.caller);
    logCallerWithoutCall(w.caller);
    w.caller = CallerId{};
}

namespace {
// What came from 5 s before t0 on, taken away so that no later call gets it too.
CallerId takeCallerFor(double t0) {
    LineWords& w = lineWords;
    if (!w.caller.any) return {};
    if (w.callerAt != CALLER_NOT_STAMPED && w.callerAt < t0 - CALLER_WAITS_FOR_A_CALL) {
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

}  // namespace

bool lineFreeForDialling() {
    hearWords();
    return DialToneCheck(wordsOfWaits());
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

CallerId callerForCall(double t0, bool waitAfterLastBurst) {
    if (!modemWordsWanted()) return {};
    hearWords();
    // Ring words left over are those of the call just timed.
    dropRingWords();
    // A timing by RI ended a pause after the last burst; caller ID may come
    // up to ringing-ends-after seconds after that burst.
    if (waitAfterLastBurst && line().callerId)
        awaitLateCaller(ElapsedClock() - monitorState.maxPause - 0.5 - settings.delayAdjust);
    dropRingWords();
    return takeCallerFor(t0);
}
