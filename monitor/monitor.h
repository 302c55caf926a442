// The monitoring loop: the program's main mode.
#pragma once

#include "modem/channel.h"
#include "platform/keys.h"

// Lives only while monitoring runs. Times are seconds of ElapsedClock, so no
// deadline needs correcting at midnight or after the wall clock is set.
struct MonitorState {
    bool quitRequested = false;
    double nextPeriodic = 0;
    int nowMinute = 0;
    bool pointerShown = false;
    bool wakeArmed = false;
    bool notifyEnabled = false, notifyArmed = false, notifyPending = false;
    int notifyAttempts = 0;
    bool abhEnabled = false, abhActive = false;
    bool fwdEnabled = false, fwdOn = false;
    bool pvtEnabled = false, pvtWindowOpen = false;
    int pvtState = 0;
    double pvtDeadline = 0;
    bool threeWayEnabled = false;
    int threeWayState = 0;
    double threeWayDeadline = 0;
    int wakePanel = 0, notifyPanel = 0, abhPanel = 0, configAbortPanel = 0, abortPanel = 0, fwdPanel = 0, pvtPanel = 0;
    float maxPause = 0;
    bool modemSilent = false;  // the modem never answered OK when it was reset
};

extern MonitorState& monitorState;  // in monitorRecord (monitor/monitor_record.h)

// Entered from the main menu after it has drawn the monitoring frame.
// Returns when monitoring is left, or with the port it lost when its modem
// was missing or went away; either way the caller then calls
// leaveMonitoring, after showing the loss. The abort exits end the program.
LostPort runMonitoring();
// Closes the call log and every file, and hides the pointer.
void leaveMonitoring();

// Brings the periodic pass forward to the next pass of the loop.
void forcePeriodicPass();

// The command codes the monitor acts on: its keys.
constexpr int CMD_ABORT = keys::ALT_A, CMD_ABH = keys::ALT_H, CMD_FORWARD = keys::ALT_F, CMD_WAKE = keys::ALT_W,
              CMD_NOTIFY = keys::ALT_N, CMD_PRIVATE = keys::ALT_P, CMD_QUIT = keys::ALT_Q, CMD_QUIT_M = keys::ALT_M;
void monitorCommand(int code);
