// The monitoring loop's own state, apart from the loop itself, so that the
// actions it runs can read the time of the last periodic pass and bring the
// next one forward without depending on the loop.
#pragma once

// The loop's own state while monitoring runs; each action keeps its own
// record beside the code that runs it (monitor/actions.h, forwarding.h).
// Times are seconds of ElapsedClock, so no deadline needs correcting at
// midnight or after the wall clock is set.
struct MonitorState {
    bool quitRequested = false;  // the loop ends after this pass
    double nextPeriodic = 0;     // the periodic pass runs once the clock is past it
    int nowMinute = 0;           // the time of day at the last periodic pass
    bool pointerShown = false;
    float maxPause = 0;        // the longest wait for a call's next burst, less its margins
    bool modemSilent = false;  // the modem never answered OK when it was reset
    bool ringStuck = false;    // the ring indicator stayed on past the longest burst, and has not gone off since
    // The line's state has been told since the panels were built: from then
    // on every change of a panel is told as it is shown.
    bool lineStateTold = false;
};

extern MonitorState& monitorState;  // in monitorRecord (monitor/monitor_record.h)

// Brings the periodic pass forward to the next pass of the loop.
void forcePeriodicPass();
