#include "monitor/caller_known.h"

#include "monitor/call.h"
#include "monitor/call_command.h"
#include "monitor/caller_text.h"
#include "monitor/calllog.h"
#include "monitor/line_words.h"
#include "platform/dos.h"

namespace {
// Whether caller ID told anything of the caller (a date alone tells nothing).
bool tellsOfCaller(const CallerId& c) { return c.numberGiven || c.nameGiven; }
}  // namespace

void callerAtFirstRing(Call& call) {
    LineWords& w = lineWords;
    if (w.caller.any && w.callerAt != CALLER_NOT_STAMPED && w.callerAt < call.t0 - CALLER_WAITS_FOR_A_CALL) {
        announceCallerWithoutCall(w.caller);
        logCallerWithoutCall(w.caller);
        w.caller = CallerId{};
    }
    followCaller(call, true);
}

void followCaller(Call& call, bool whole) {
    const LineWords& w = lineWords;
    // The words keep gathering it until the call takes it at its end; what
    // they hold is the call's from its first ring on.
    if (w.caller.any && (w.callerAt == CALLER_NOT_STAMPED || w.callerAt >= call.t0 - CALLER_WAITS_FOR_A_CALL))
        call.caller = w.caller;
    const CallerId& c = call.caller;
    if (call.callerKnown || !tellsOfCaller(c)) return;
    if (whole || c.fromPacket || (c.numberGiven && c.nameGiven)) {
        call.callerKnown = true;
        callerIsKnown(call);
    }
}

void callerIsKnown(Call& call) {
    if (dos::machineSettings().line.callerId) dos::reportCaller(callerReport(call.caller));
}
