// Call forwarding by the exchange's service codes: scheduled forwarding,
// Private Forwarding after a call, and three-way forwarding.
#pragma once

#include <string>

// What the program last asked the exchange for: forwarding set to `number`,
// or cancelled. Kept for the whole run, so that an exit that leaves the
// line forwarded can say so.
struct ExchangeForwarding {
    bool on = false;
    std::string number;
};
extern ExchangeForwarding& exchangeForwarding;  // in monitorRecord (monitor/monitor_record.h)

// Always cancels first; with `on`, then sets forwarding to today's number.
// Panel lines 3 and 4 of `panel` show the progress.
void setForwarding(int panel, bool on);

// Right after the second burst: starts three-way forwarding for a call of
// the installation's own cadence. True when it started (the call is then
// not handled further).
bool threeWayTrigger(int cadence);
// Each pass of the loop: the three-way call's warnings and its end.
void threeWayAdvance();
// After a call's bursts are counted and the switch abort evaluated.
void privateForwardingTrigger(int burstCount, int cadence);
// The calls that start Private Forwarding: those whose burst count equals
// their cadence code (one LL burst, two SS bursts, three SL bursts).
bool qualifiesForPrivateForwarding(int burstCount, int cadence);

// The periodic pass's steps.
void privateForwardingEndPass();
void scheduledForwardingPass();
void privateForwardingWindowPass();

// At the program's end: when forwarding was left switched on, one line on
// the error output, below the restored shell screen.
void warnIfForwardingLeftOn();
