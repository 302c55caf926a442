#include "monitor/call_command.h"

#include "clock/clock.h"
#include "modem/caller_display.h"
#include "monitor/cadence.h"
#include "monitor/call.h"
#include "monitor/calllog.h"
#include "monitor/caller_text.h"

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

dos::CallVariables callVariables(CallKind kind, int cadence, int rings, const std::string& isoTime,
                                 const CallerId* caller) {
    dos::CallVariables variables = {
        {"KORVEL_CALL_KIND", kindName(kind)},
        {"KORVEL_CALL_CADENCE", cadenceLabel(cadence)},
        {"KORVEL_CALL_RINGS", std::to_string(rings)},
        {"KORVEL_CALL_TIME", isoTime},
    };
    if (caller) {
        // Data from outside, as text for the command's environment: UTF-8
        // with no control byte; the command is never started through a shell.
        variables.emplace_back("KORVEL_CALL_NUMBER", callerTextForTerminal(caller->number, CALLER_NUMBER_CELLS));
        variables.emplace_back("KORVEL_CALL_NAME", callerTextForTerminal(caller->name, CALLER_NAME_CELLS));
        variables.emplace_back("KORVEL_CALL_PRIVACY", callerPrivacyWord(*caller));
    }
    return variables;
}

void announceCall(const Call& call) {
    bool logged = false;
    CallKind kind = kindOfCall(call, logged);
    bool callerId = dos::machineSettings().line.callerId;
    dos::runCallCommand(
        callVariables(kind, call.cadence, call.burstCount, IsoDateTime(), callerId ? &call.caller : nullptr));
}
