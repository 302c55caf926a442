// Call forwarding by the exchange's service codes: scheduled forwarding,
// Private Forwarding after a call, and three-way forwarding.
#pragma once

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

// The periodic pass's steps.
void privateForwardingEndPass();
void scheduledForwardingPass();
void privateForwardingWindowPass();
