#include "monitor/cadence.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "config/settings.h"
#include "monitor/call.h"
#include "platform/dos.h"

namespace {
// The code of the smallest distance d[1..3]: FALLBACK wins every tie it
// takes part in, and when no rule selects a code the previous result stands.
int selectCadence(const float d[4]) {
    int result = lastCadence;
    if (settings.fallback == FALLBACK_SS) {
        if (d[2] <= d[1] && d[2] <= d[3])
            result = 2;
        else if (d[1] < d[2] && d[1] < d[3])
            result = 1;
        else if (d[3] < d[2] && d[3] < d[1])
            result = 3;
    } else {
        if (d[1] <= d[2] && d[1] <= d[3])
            result = 1;
        else if (d[2] < d[1] && d[2] < d[3])
            result = 2;
        else if (d[3] < d[1] && d[3] < d[2])
            result = 3;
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

namespace {
int cadenceOfLabel(const std::string& label) {
    for (int code = CADENCE_LL; code <= CADENCE_SL; ++code)
        if (cadenceLabel(code) == label) return code;
    return CADENCE_NONE;
}

// A call heard by words: the cadence the modem names, mapped by the cadence
// reports; else the classifier's, from the lengths it reported; else the
// line's own (the ring cadence setting).
int wordsCadence(const Call& call) {
    if (call.report) {
        int code = reportedCadence(call.report);
        if (code != CADENCE_NONE) lastCadence = code;
        return code;
    }
    if (call.burstLength[0] >= 0) {
        if (call.answered || call.screenedOut) return classifyFirstBurst(call.burstLength[0]);
        float r2 = call.burstCount >= 2 && call.burstLength[1] >= 0 ? call.burstLength[1] : 0;
        return classifyCadence(call.burstLength[0], call.pauseLength < 0 ? 0 : call.pauseLength, r2);
    }
    int own = settings.ringCadence;
    return own >= CADENCE_LL && own <= CADENCE_SL ? own : CADENCE_NONE;
}
}  // namespace

int reportedCadence(char report) {
    for (const dos::CadenceReport& r : dos::machineSettings().line.cadenceReports)
        if (r.report.size() == 1 && r.report[0] == report) return cadenceOfLabel(r.cadence);
    return CADENCE_NONE;
}

int classifyCall(const Call& call) {
    if (call.fromWords) return wordsCadence(call);
    // A call whose line was taken before its first burst ended has no
    // length to go by.
    if (call.screenedOut && call.r1End <= 0) return CADENCE_NONE;
    float r1 = static_cast<float>(call.r1End - call.t0);
    if (call.answered || call.screenedOut) return classifyFirstBurst(r1);
    float p1 = static_cast<float>(call.r2Start - call.r1End);
    // A call of one burst has no second: its length counts as 0.
    float r2 = call.burstCount >= 2 ? static_cast<float>(call.r2End - call.r2Start) : 0;
    return classifyCadence(r1, p1, r2);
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
