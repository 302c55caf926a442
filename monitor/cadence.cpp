#include "monitor/cadence.h"

#include <cmath>
#include <string_view>

#include "clock/clock.h"
#include "config/settings.h"
#include "modem/channel.h"
#include "monitor/actions.h"
#include "monitor/forwarding.h"
#include "monitor/monitor.h"

namespace {
// The code of the smallest distance d[1..3]: FALLBACK wins every tie it
// takes part in, and when no rule selects a code the previous result stands.
int selectCadence(const float d[4]) {
    int result = lastCadence;
    if (settings.fallback == 2) {
        if (d[2] <= d[1] && d[2] <= d[3]) result = 2;
        else if (d[1] < d[2] && d[1] < d[3]) result = 1;
        else if (d[3] < d[2] && d[3] < d[1]) result = 3;
    } else {
        if (d[1] <= d[2] && d[1] <= d[3]) result = 1;
        else if (d[2] < d[1] && d[2] < d[3]) result = 2;
        else if (d[3] < d[1] && d[3] < d[2]) result = 3;
    }
    lastCadence = result;
    return result;
}
}  // namespace

int classifyCadence(float r1, float p1, float r2) {
    if (r2 < 0) r2 = 0;
    float d[4] = {0, 0, 0, 0};
    for (int c = 1; c <= 3; ++c) {
        const float* row = settings.cadenceTable.row[c];
        d[c] = std::fabs(p1 - row[PAUSE1]) + std::fabs(r1 - row[RING1]) + std::fabs(r2 - row[RING2]);
    }
    return selectCadence(d);
}

int classifyFirstBurst(float r1) {
    float d[4] = {0, 0, 0, 0};
    for (int c = 1; c <= 3; ++c) d[c] = std::fabs(r1 - settings.cadenceTable.row[c][RING1]);
    return selectCadence(d);
}

std::string cadenceLabel(int code) {
    constexpr std::string_view labels = " LLSSSL";
    if (code < 1 || code > 3) return "";
    return std::string(labels.substr(static_cast<size_t>(2 * code - 1), 2));
}

float computeMaxPause() {
    int code = settings.ringCadence;
    if (code < 1 || code > 3) return UNLEARNED_MAX_PAUSE;
    const float* row = settings.cadenceTable.row[code];
    float pause = std::max(row[PAUSE1], row[PAUSE2]);
    return pause >= CADENCE_UNSET ? UNLEARNED_MAX_PAUSE : pause;
}

namespace {
void waitRingOff() {
    while (RingIndicator(settings.comPort)) {
    }
}

// Waits for the next burst up to the pause limit; true when it came.
bool waitNextBurst(double& when) {
    double deadline = ElapsedClock() + monitorState.maxPause + 0.5 + settings.delayAdjust;
    for (;;) {
        bool on = RingIndicator(settings.comPort);
        when = ElapsedClock();
        if (on) return true;
        if (when > deadline) return false;
    }
}
}  // namespace

CallResult measureCall(BurstTiming& t) {
    CallResult result;
    t = BurstTiming{};
    t.t0 = ElapsedClock();
    t.burstCount = 1;
    TickDelay(0.1);
    waitRingOff();
    t.r1End = ElapsedClock();
    float r1 = static_cast<float>(t.r1End - t.t0);
    bool classified = false;
    if (monitorState.abhActive) {
        abhAnswerCall(t);
        result.cadence = classifyFirstBurst(r1);
        classified = true;
    }
    TickDelay(0.1);
    if (!waitNextBurst(t.r2Start)) {
        if (!classified) result.cadence = classifyCadence(r1, static_cast<float>(t.r2Start - t.r1End), 0);
        return result;
    }
    t.burstCount = 2;
    TickDelay(0.1);
    waitRingOff();
    t.r2End = ElapsedClock();
    result.cadence = classifyCadence(r1, static_cast<float>(t.r2Start - t.r1End), static_cast<float>(t.r2End - t.r2Start));
    if (threeWayTrigger(result.cadence)) {
        result.threeWay = true;
        return result;
    }
    automaticAbort(result.cadence);
    for (;;) {
        TickDelay(0.1);
        double when;
        if (!waitNextBurst(when)) break;
        t.burstCount++;
        TickDelay(0.1);
        waitRingOff();
    }
    return result;
}
