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

dos::CallVariables callVariables(CallKind kind, int cadence, int rings, const std::string& isoTime) {
    return {
        {"KORVEL_CALL_KIND", kindName(kind)},
        {"KORVEL_CALL_CADENCE", cadenceLabel(cadence)},
        {"KORVEL_CALL_RINGS", std::to_string(rings)},
        {"KORVEL_CALL_TIME", isoTime},
    };
}

void announceCall(const Call& call) {
    bool logged = false;
    CallKind kind = kindOfCall(call, logged);
    dos::runCallCommand(callVariables(kind, call.cadence, call.burstCount, IsoDateTime()));
}
