#include "monitor/caller_known.h"

#include "monitor/call.h"
#include "monitor/call_command.h"
#include "monitor/call_screening.h"
#include "monitor/caller_text.h"
#include "monitor/calllog.h"
#include "monitor/line_words.h"
#include "platform/dos.h"

namespace {
// Whether caller ID told anything of the caller (a date alone tells nothing).
bool tellsOfCaller(const CallerId& c) { return c.numberGiven || c.nameGiven; }

// What the moment of a look at the caller says of what may still come.
enum class Moment {
    MORE_MAY_COME,  // the call rings on: more of its caller ID may come
    FIRST_RING,     // its first ring: what came before it is all of that, and caller ID may still follow it
    ALL_HAS_COME,   // a later burst has begun, or the call has ended
};

void follow(Call& call, Moment moment) {
    const LineWords& w = lineWords;
    // The words keep gathering it until the call takes it at its end; what
    // they hold is the call's from its first ring on.
    if (w.caller.any && (w.callerAt == CALLER_NOT_STAMPED || w.callerAt >= call.t0 - CALLER_WAITS_FOR_A_CALL))
        call.caller = w.caller;
    const CallerId& c = call.caller;
    if (call.callerKnown) return;
    if (!tellsOfCaller(c)) {
        // No caller ID by the next burst, or by the call's end: there is
        // none, and screening decides on that.
        if (moment == Moment::ALL_HAS_COME) screenCall(call);
        return;
    }
    // A blocked number needs no name to follow it when no name could
    // change the decision: the line is taken at once, and nothing more
    // comes once it is.
    if (moment != Moment::MORE_MAY_COME || c.fromPacket || (c.numberGiven && c.nameGiven) || numberDecides(call)) {
        call.callerKnown = true;
        callerIsKnown(call);
    }
}
}  // namespace

void callerAtFirstRing(Call& call) {
    LineWords& w = lineWords;
    if (w.caller.any && w.callerAt != CALLER_NOT_STAMPED && w.callerAt < call.t0 - CALLER_WAITS_FOR_A_CALL) {
        announceCallerWithoutCall(w.caller);
        logCallerWithoutCall(w.caller);
        w.caller = CallerId{};
    }
    follow(call, Moment::FIRST_RING);
}

void followCaller(Call& call, bool whole) { follow(call, whole ? Moment::ALL_HAS_COME : Moment::MORE_MAY_COME); }

void callerIsKnown(Call& call) {
    if (dos::machineSettings().line.callerId) dos::reportCaller(callerReport(call.caller));
    screenCall(call);
}
