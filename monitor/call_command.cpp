#include "monitor/call_command.h"

#include "clock/clock.h"
#include "monitor/cadence.h"
#include "monitor/call.h"
#include "monitor/caller_text.h"
#include "monitor/calllog.h"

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

std::string announceCall(const Call& call) {
    bool logged = false;
    CallKind kind = kindOfCall(call, logged);
    dos::CallReport report = callReport(kind, call.cadence, call.burstCount, IsoDateTime());
    if (dos::machineSettings().line.callerId) addCaller(report, call.caller);
    // The call's line first, then whatever its outlets have to say of it.
    sayCallLine(call, report.time);
    dos::reportCall(report);
    return report.time;
}
