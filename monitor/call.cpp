#include "monitor/call.h"

#include <cstdint>

#include "clock/clock.h"
#include "config/settings.h"
#include "modem/channel.h"
#include "monitor/caller_known.h"
#include "monitor/line_words.h"
#include "monitor/monitor_state.h"
#include "platform/dos.h"

namespace {
// The modem's bytes that a wait took: read as words, and what caller ID
// told is the call's (`whole` when a burst has just begun).
void takeBytes(Call& call, std::string& heard, bool whole) {
    hearBytes(heard);
    heard.clear();
    followCaller(call, whole);
}

// While a burst rings the monitor does nothing else. The wait sleeps until
// the line changes and ends at the read of the status that sees it, so the
// end of a burst is timed to the tick a read once a poll would give. The
// modem's words are read as they come (with their words wanted). False
// when the burst, begun at `began`, outlasts LONGEST_BURST: the indicator
// stays on. A decision of screening that ends the timing ends it too.
bool waitRingOff(Call& call, double began) {
    const uint64_t limit = TickPastElapsed(began + LONGEST_BURST);
    std::string heard;
    std::string* bytes = modemWordsWanted() ? &heard : nullptr;
    for (;;) {
        dos::RingWaitEnd end = WaitRingChange(true, limit, nullptr, bytes);
        if (!heard.empty()) takeBytes(call, heard, false);
        if (call.timingEnds()) return true;
        if (end != dos::RingWaitEnd::BYTES) return end == dos::RingWaitEnd::CHANGED;
    }
}

// Waits for the next burst up to the pause limit; true when it came, with
// `when` the time it did (or the time the wait ended). The limit is passed
// once the elapsed clock, read after the status, is beyond it. The modem's
// words are read as they come, so caller ID in the pause is the call's
// before the next burst; the wait still ends where it would without them.
// A decision of screening that ends the timing ends the wait at once, with
// a burst that has just begun not counted.
bool waitNextBurst(Call& call, double& when) {
    double deadline = ElapsedClock() + monitorState.maxPause + 0.5 + settings.delayAdjust;
    const uint64_t limit = TickPastElapsed(deadline);
    std::string heard;
    std::string* bytes = modemWordsWanted() ? &heard : nullptr;
    uint64_t tick = 0;
    for (;;) {
        dos::RingWaitEnd end = WaitRingChange(false, limit, &tick, bytes);
        bool came = end == dos::RingWaitEnd::CHANGED;
        if (!heard.empty() || came) takeBytes(call, heard, came);
        if (call.timingEnds()) {
            when = ElapsedAtTick(tick);
            return false;
        }
        if (end != dos::RingWaitEnd::BYTES) {
            when = ElapsedAtTick(tick);
            return came;
        }
    }
}
const dos::LineSettings& line() { return dos::machineSettings().line; }

enum class Await { RING, LENGTH };

// Reads the words of a call being timed until the next RING (taken, and
// noted as the call's last) or the next length the modem reports (DRON),
// or until ringing-ends-after seconds pass with no RING: true when the
// word came. A RING ends the wait for a length unread, for the next step.
// A decision of screening that ends the timing ends the wait (false), with
// the RING that brought it not counted.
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
                // A burst has begun: the caller ID before it is all there is.
                followCaller(call, true);
                if (call.timingEnds()) {
                    w.rings.assign(rings.begin() + static_cast<long>(i) + 1, rings.end());
                    return false;
                }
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
        followCaller(call, false);
        if (call.timingEnds()) return false;
    }
}

// The steps of a call heard by its ring words: the first burst is the RING
// that started the call (its end is known when the modem reports its
// length, DRON); a further burst is the next RING within ringing-ends-after
// seconds of the last.
Call wordsFirstBurst() {
    Call call;
    call.fromWords = true;
    call.t0 = call.r1End = call.lastRing = ElapsedClock();
    call.burstCount = 1;
    dos::reportRing(1);
    callerAtFirstRing(call);
    auto& rings = lineWords.rings;
    if (!rings.empty()) {
        call.report = rings.front().report;
        rings.erase(rings.begin());
    }
    if (call.timingEnds()) return call;
    if (lineWords.lengthsReported && awaitWord(call, Await::LENGTH)) call.r1End = call.t0 + call.burstLength[0];
    return call;
}

bool wordsSecondBurst(Call& call) {
    if (!awaitWord(call, Await::RING)) {
        call.r2Start = ElapsedClock();
        return false;
    }
    call.burstCount = 2;
    dos::reportRing(2);
    call.r2Start = call.r2End = call.lastRing;
    if (lineWords.lengthsReported && awaitWord(call, Await::LENGTH)) call.r2End = call.r2Start + call.burstLength[1];
    return true;
}

void wordsFurtherBursts(Call& call) {
    while (awaitWord(call, Await::RING)) dos::reportRing(++call.burstCount);
}
}  // namespace

Call timeFirstBurst(bool fromWords) {
    if (fromWords) return wordsFirstBurst();
    Call call;
    call.t0 = ElapsedClock();
    call.burstCount = 1;
    dos::reportRing(1);
    callerAtFirstRing(call);
    // Taken at the first ring: the burst is not timed (r1End stays 0).
    if (call.timingEnds()) return call;
    TickDelay(0.1);
    if (!waitRingOff(call, call.t0)) {
        call.burstCount = 0;
        call.ringStuck = true;
        return call;
    }
    if (call.timingEnds()) return call;
    call.r1End = ElapsedClock();
    return call;
}

bool timeSecondBurst(Call& call) {
    if (call.fromWords) return wordsSecondBurst(call);
    TickDelay(0.1);
    if (!waitNextBurst(call, call.r2Start)) return false;
    call.burstCount = 2;
    dos::reportRing(2);
    TickDelay(0.1);
    if (!waitRingOff(call, call.r2Start)) {
        call.burstCount = 1;
        call.ringStuck = true;
        return false;
    }
    if (call.timingEnds()) return false;
    call.r2End = ElapsedClock();
    return true;
}

void countFurtherBursts(Call& call) {
    if (call.fromWords) return wordsFurtherBursts(call);
    for (;;) {
        TickDelay(0.1);
        double when;
        if (!waitNextBurst(call, when)) return;
        dos::reportRing(++call.burstCount);
        TickDelay(0.1);
        if (!waitRingOff(call, when)) {
            call.burstCount--;
            call.ringStuck = true;
            return;
        }
        if (call.timingEnds()) return;
    }
}
