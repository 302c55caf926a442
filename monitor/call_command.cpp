#include "monitor/call_command.h"

#include "clock/clock.h"
#include "modem/caller_display.h"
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
    report.number = callerTextForTerminal(caller.number, CALLER_NUMBER_CELLS);
    report.name = callerTextForTerminal(caller.name, CALLER_NAME_CELLS);
    report.privacy = callerPrivacyWord(caller);
    report.callerIdOn = true;
}

std::string announceCall(const Call& call) {
    bool logged = false;
    CallKind kind = kindOfCall(call, logged);
    dos::CallReport report = callReport(kind, call.cadence, call.burstCount, IsoDateTime());
    if (dos::machineSettings().line.callerId) addCaller(report, call.caller);
    dos::reportCall(report);
    return report.time;
}
