#include "monitor/call_command.h"

#include "clock/clock.h"
#include "monitor/cadence.h"
#include "monitor/call.h"
#include "monitor/calllog.h"

namespace {
const char* kindName(CallKind kind) {
    switch (kind) {
    case CallKind::ANSWERING_MACHINE:
        return "answering-machine";
    case CallKind::ANSWER_BEEP_HANGUP:
        return "answer-beep-hangup";
    case CallKind::INCOMING:
        break;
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

void announceCall(const Call& call) {
    bool logged = false;
    CallKind kind = kindOfCall(call, logged);
    dos::reportCall(callReport(kind, call.cadence, call.burstCount, IsoDateTime()));
}
