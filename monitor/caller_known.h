// The caller of a call while it rings. Caller ID joins the call value as it
// comes: what came up to 5 s before its first ring, what comes between its
// bursts, what comes after its last. The moment all of it has come, the
// monitoring sequence takes its step "the caller is known", once a call.
#pragma once

struct Call;

// The call's first ring has come (call.t0 is set): caller ID that came up
// to 5 s before it is the call's, and all of it there is (a ring ends what
// the exchange sends before it); one that came earlier is logged on its own.
void callerAtFirstRing(Call& call);
// The modem's words were read while the call is timed: what caller ID told
// since is the call's. `whole`: nothing more of it can come now (the next
// burst has begun, or the call has ended), so what came is all of it.
// Otherwise all of it has come once the number and the name have, or a
// packet brought it, or (with call screening on) a number came that the
// lists decide on whatever name may follow (numberDecides). With `whole`
// and no caller ID at all, call screening decides on that.
void followCaller(Call& call, bool whole);
// The step "the caller is known": once a call, the moment its caller is
// complete, whether before its first ring, between its bursts or after its
// last. The machine is told of the caller when caller ID is on, and call
// screening decides (screenCall), while the call may still ring. It takes
// no time.
void callerIsKnown(Call& call);
