// Call forwarding by the exchange's service codes: scheduled forwarding,
// Private Forwarding after a call, and three-way forwarding.
#pragma once

#include <string>

struct Call;

// What the program last asked the exchange for: forwarding set to `number`,
// or cancelled. Kept for the whole run, so that an exit that leaves the
// line forwarded can say so.
struct ExchangeForwarding {
    bool on = false;
    std::string number;
};
extern ExchangeForwarding& exchangeForwarding;  // in monitorRecord (monitor/monitor_record.h)

// Scheduled forwarding, while monitoring runs: on inside today's window.
struct ScheduledForwarding {
    bool enabled = false;  // FORWARDING, until Alt+F; midnight restores it
    bool on = false;       // the schedule, or a command, has switched forwarding on
    // A command from outside switched it on (or found it on), to stay on
    // whatever the schedule says until the command OFF, Alt+F or the end of
    // monitoring.
    bool byCommand = false;
};
extern ScheduledForwarding& scheduledForwarding;

// Private Forwarding: forwarding switched on for a while after a call.
enum class PrivateState {
    IDLE,
    ON,             // a call switched forwarding on; it ends when its time is up
    CALL_WHILE_ON,  // another call rang meanwhile; it ends once the line is free
};
struct PrivateForwarding {
    bool enabled = false;     // the setting, until Alt+P; midnight restores it
    bool windowOpen = false;  // today's window holds the time of the last periodic pass
    PrivateState state = PrivateState::IDLE;
    double deadline = 0;  // ElapsedClock seconds at which an ON period ends
};
extern PrivateForwarding& privateForwarding;

// Three-way forwarding: the modem conferences a call of the installation's
// own cadence to the forwarding number for a set number of minutes.
enum class ThreeWayState {
    IDLE,
    SET_UP,     // the conference is dialled
    WARNED_60,  // the tones that say 60, 30 and 15 seconds are left have sounded
    WARNED_30,
    WARNED_15,
};
struct ThreeWayForwarding {
    bool enabled = false;  // armed by the command line, until Alt+P; midnight restores it
    ThreeWayState state = ThreeWayState::IDLE;
    double deadline = 0;  // ElapsedClock seconds at which the conference ends
};
extern ThreeWayForwarding& threeWayForwarding;

// At the start of monitoring: every kind of forwarding as the settings and
// the command line arm it, nothing switched on yet.
void startForwarding();

// Always cancels first; with `on`, then sets forwarding to today's number.
// Panel lines 3 and 4 of `panel` show the progress.
void setForwarding(int panel, bool on);

// The command from outside that switches forwarding on ("ON": to today's
// forwarding number, as the schedule would) or hands it back to the
// schedule ("OFF").
void forwardingCommand(const std::string& onOrOff);

// Right after the second burst: starts three-way forwarding for a call of
// the installation's own cadence. True when it started (the call is then
// not handled further).
bool threeWayTrigger(const Call& call);
// Each pass of the loop: the three-way call's warnings and its end.
void threeWayAdvance();
// Alt+P: the three-way call in progress, if any, ends at once.
void threeWayHangUp();
// After a call's bursts are counted and the switch abort evaluated.
void privateForwardingTrigger(const Call& call);
// The calls that start Private Forwarding: those whose burst count equals
// their cadence code (one LL burst, two SS bursts, three SL bursts).
bool qualifiesForPrivateForwarding(int burstCount, int cadence);

// The periodic pass's steps.
void privateForwardingEndPass();
void scheduledForwardingPass();
void privateForwardingWindowPass();
// The periodic pass of leaving monitoring, in place of scheduledForwardingPass:
// with FORWARDING on, the cancel codes are dialled whether or not the
// schedule switched forwarding on, since the line may be forwarded still
// from an earlier run; forwarding a command switched on is cancelled too.
void cancelForwardingOnLeaving();

// At the program's end: when forwarding was left switched on, one line on
// the error output, below the restored shell screen.
void warnIfForwardingLeftOn();
