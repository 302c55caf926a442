#include "monitor/call.h"

#include <cstdint>

#include "clock/clock.h"
#include "config/settings.h"
#include "modem/channel.h"
#include "monitor/monitor_state.h"

namespace {
// While a burst rings the monitor does nothing else. The wait sleeps until
// the line changes and ends at the read of the status that sees it, so the
// end of a burst is timed to the tick a read once a poll would give.
void waitRingOff() { WaitRingChange(true); }

// Waits for the next burst up to the pause limit; true when it came, with
// `when` the time it did (or the time the wait ended). The limit is passed
// once the elapsed clock, read after the status, is beyond it.
bool waitNextBurst(double& when) {
    double deadline = ElapsedClock() + monitorState.maxPause + 0.5 + settings.delayAdjust;
    uint64_t tick = 0;
    bool came = WaitRingChange(false, TickPastElapsed(deadline), tick);
    when = ElapsedAtTick(tick);
    return came;
}
}  // namespace

Call timeFirstBurst() {
    Call call;
    call.t0 = ElapsedClock();
    call.burstCount = 1;
    TickDelay(0.1);
    waitRingOff();
    call.r1End = ElapsedClock();
    return call;
}

bool timeSecondBurst(Call& call) {
    TickDelay(0.1);
    if (!waitNextBurst(call.r2Start)) return false;
    call.burstCount = 2;
    TickDelay(0.1);
    waitRingOff();
    call.r2End = ElapsedClock();
    return true;
}

void countFurtherBursts(Call& call) {
    for (;;) {
        TickDelay(0.1);
        double when;
        if (!waitNextBurst(when)) return;
        call.burstCount++;
        TickDelay(0.1);
        waitRingOff();
    }
}
