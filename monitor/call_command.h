// The call command: the machine's own command run for every call the
// monitor takes note of, with the call's details in its environment.
#pragma once

#include <string>

#include "modem/result_words.h"
#include "platform/dos.h"

struct Call;

enum class CallKind { INCOMING, ANSWERING_MACHINE, ANSWER_BEEP_HANGUP };

// The call as the machine is told of it; the cadence is "" when it is not
// known, and caller ID's fields are "" until caller ID fills them.
dos::CallReport callReport(CallKind kind, int cadence, int rings, const std::string& isoTime);
// The caller's number, name and why the number is missing, as text for the
// machine (as it came: UTF-8, uncut, no control byte): data from outside,
// never seen by a shell.
void addCaller(dos::CallReport& report, const CallerId& caller);
// Tells the machine of the call (its call command, its message broker, its
// call history), named as its log line names it and stamped with the time
// now; the time it was stamped with comes back, for the screen's last call.
// Called once the switch abort and Private Forwarding have acted on it, and
// before the log line and notify. The machine's keeper hears the call's
// log line first (sayCallLine).
std::string announceCall(const Call& call);
// Tells the machine of caller ID that came with no call, as text for the
// machine as addCaller gives it.
void announceCallerWithoutCall(const CallerId& caller);
