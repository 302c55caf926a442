#include "monitor/call.h"

#include "clock/clock.h"
#include "config/settings.h"
#include "modem/channel.h"
#include "monitor/line_words.h"
#include "monitor/monitor.h"

namespace {
// While a burst rings the monitor does nothing else. The loop has no pause
// of its own: every status read goes through the platform, which paces
// polls by the clock tick, so it spins no core and sees the end within a tick.
void waitRingOff() {
    while (RingIndicator()) {
    }
}

// Waits for the next burst up to the pause limit; true when it came, with
// `when` the time it did (or the time the wait ended).
bool waitNextBurst(double& when) {
    double deadline = ElapsedClock() + monitorState.maxPause + 0.5 + settings.delayAdjust;
    for (;;) {
        bool on = RingIndicator();
        when = ElapsedClock();
        if (on) return true;
        if (when > deadline) return false;
    }
}
}  // namespace

Call timeFirstBurst(bool fromWords) {
    if (fromWords) return wordsFirstBurst();
    Call call;
    call.t0 = ElapsedClock();
    call.burstCount = 1;
    TickDelay(0.1);
    waitRingOff();
    call.r1End = ElapsedClock();
    return call;
}

bool timeSecondBurst(Call& call) {
    if (call.fromWords) return wordsSecondBurst(call);
    TickDelay(0.1);
    if (!waitNextBurst(call.r2Start)) return false;
    call.burstCount = 2;
    TickDelay(0.1);
    waitRingOff();
    call.r2End = ElapsedClock();
    return true;
}

void countFurtherBursts(Call& call) {
    if (call.fromWords) return wordsFurtherBursts(call);
    for (;;) {
        TickDelay(0.1);
        double when;
        if (!waitNextBurst(when)) return;
        call.burstCount++;
        TickDelay(0.1);
        waitRingOff();
    }
}
