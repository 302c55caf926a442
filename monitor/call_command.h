// The call command: the machine's own command run for every call the
// monitor takes note of, with the call's details in its environment.
#pragma once

#include <string>

#include "modem/result_words.h"
#include "platform/dos.h"

struct Call;

enum class CallKind { INCOMING, ANSWERING_MACHINE, ANSWER_BEEP_HANGUP };

// KORVEL_CALL_KIND, KORVEL_CALL_CADENCE, KORVEL_CALL_RINGS and
// KORVEL_CALL_TIME, in that order; the cadence is "" when it is not known.
// With a caller (caller ID on), then KORVEL_CALL_NUMBER, KORVEL_CALL_NAME
// and KORVEL_CALL_PRIVACY, each "" when it did not come.
dos::CallVariables callVariables(CallKind kind, int cadence, int rings, const std::string& isoTime,
                                 const CallerId* caller = nullptr);
// Hands the call to the machine's call command, named as its log line
// names it and stamped with the time now.
void announceCall(const Call& call);
