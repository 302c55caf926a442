#include "monitor/call_command.h"

#include "clock/clock.h"
#include "config/settings.h"
#include "monitor/actions.h"
#include "monitor/cadence.h"
#include "monitor/call.h"
#include "monitor/call_screening.h"
#include "monitor/caller_text.h"
#include "monitor/calllog.h"
#include "monitor/forwarding.h"
#include "monitor/monitor_record.h"

namespace {
const char* kindName(CallKind kind) {
    switch (kind) {
    case CallKind::ANSWERING_MACHINE: return "answering-machine";
    case CallKind::ANSWER_BEEP_HANGUP: return "answer-beep-hangup";
    case CallKind::INCOMING: break;
    }
    return "incoming";
}
}  // namespace

dos::CallReport callReport(CallKind kind, int cadence, int rings, const std::string& isoTime) {
    dos::CallReport call;
    call.kind = kindName(kind);
    call.cadence = cadenceLabel(cadence);
    call.rings = rings;
    call.time = isoTime;
    return call;
}

void addCaller(dos::CallReport& report, const CallerId& caller) {
    dos::CallerReport told = callerReport(caller);
    report.number = told.number;
    report.name = told.name;
    report.privacy = told.privacy;
    report.callerIdOn = true;
}

namespace {
// The bursts as they were timed: by the ring indicator's edges, or as the
// modem reported their lengths.
void addBursts(dos::CallReport& report, const Call& call) {
    report.heardByWords = call.fromWords;
    if (call.fromWords) {
        if (call.burstLength[0] >= 0) report.burst1 = call.burstLength[0];
        if (call.burstCount >= 2 && call.pauseLength >= 0) report.pause1 = call.pauseLength;
        if (call.burstCount >= 2 && call.burstLength[1] >= 0) report.burst2 = call.burstLength[1];
        return;
    }
    report.burst1 = call.r1End - call.t0;
    if (call.burstCount >= 2 && call.r2End > 0) {
        report.pause1 = call.r2Start - call.r1End;
        report.burst2 = call.r2End - call.r2Start;
    }
}

// Called after Private Forwarding's trigger and before the log line and
// notify's trigger, which it foretells: a Private Forwarding period that
// is ON now was begun by this call (a call during one moves it on).
// A blocked call starts neither (nor moves a period on), whatever stands.
void addWhatWasDone(dos::CallReport& report, const Call& call, bool logged) {
    const bool blocked = callBlocked(call);
    if (logged && monitorRecord.callLogHandle >= 0) report.done.emplace_back("logged");
    if (blocked) report.done.emplace_back("blocked");
    if (call.answered) report.done.emplace_back("answer-beep-hangup");
    if (!blocked && privateForwarding.state == PrivateState::ON) report.done.emplace_back("private-forwarding");
    if (!blocked && notifyTakes(call)) report.done.emplace_back("notify");
}
}  // namespace

std::string announceCall(const Call& call) {
    bool logged = false;
    CallKind kind = kindOfCall(call, logged);
    dos::CallReport report = callReport(kind, call.cadence, call.burstCount, IsoDateTime());
    if (dos::machineSettings().line.callerId) addCaller(report, call.caller);
    report.port = settings.comPort;
    addBursts(report, call);
    addWhatWasDone(report, call, logged);
    if (screeningOn()) addScreening(report, call);
    // The call's line first, then whatever its outlets have to say of it.
    sayCallLine(call, report.time);
    dos::reportCall(report);
    return report.time;
}

void announceCallerWithoutCall(const CallerId& caller) {
    dos::CallerReport report = callerReport(caller);
    report.withoutCall = true;
    dos::reportCaller(report);
}
