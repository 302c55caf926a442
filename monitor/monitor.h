// The monitoring loop: the program's main mode.
#pragma once

#include "platform/keys.h"

#include "monitor/call.h"

struct DayEntry;

// The loop's own state while monitoring runs; each action keeps its own
// record beside the code that runs it (monitor/actions.h, forwarding.h).
// Times are seconds of ElapsedClock, so no deadline needs correcting at
// midnight or after the wall clock is set.
struct MonitorState {
    bool quitRequested = false;  // the loop ends after this pass
    double nextPeriodic = 0;     // the periodic pass runs once the clock is past it
    int nowMinute = 0;           // the time of day at the last periodic pass
    bool pointerShown = false;
    float maxPause = 0;  // the longest wait for a call's next burst, less its margins
    // The line's state has been told since the panels were built: from then
    // on every change of a panel is told as it is shown.
    bool lineStateTold = false;
};

extern MonitorState& monitorState;  // in programState (shell/program_state.h)

// Entered from the main menu after it has drawn the monitoring frame.
// Returns when monitoring is left; the abort exits end the program.
void runMonitoring();

// Times a call whose ring indicator has just been seen on, with the
// actions due during it: answer-beep-hangup after the first burst,
// three-way forwarding and the automatic abort after the second.
Call measureCall();

// Brings the periodic pass forward to the next pass of the loop.
void forcePeriodicPass();

// A day's schedule window: on-time <= minute <= off-time, both ends
// included; a window never wraps past midnight.
bool inWindow(const DayEntry& day, int minute);

// The command codes the monitor acts on: its keys.
constexpr int CMD_ABORT = keys::ALT_A, CMD_ABH = keys::ALT_H, CMD_FORWARD = keys::ALT_F, CMD_WAKE = keys::ALT_W,
              CMD_NOTIFY = keys::ALT_N, CMD_PRIVATE = keys::ALT_P, CMD_QUIT = keys::ALT_Q, CMD_QUIT_M = keys::ALT_M;
void monitorCommand(int code);
