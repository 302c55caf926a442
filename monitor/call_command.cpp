#include "monitor/call_command.h"

#include "clock/clock.h"
#include "monitor/cadence.h"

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

void announceCall(CallKind kind, int cadence, int rings) {
    dos::reportCall(callReport(kind, cadence, rings, IsoDateTime()));
}
