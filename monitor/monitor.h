// The monitoring loop: the program's main mode.
#pragma once

#include "modem/channel.h"
#include "monitor/call.h"
#include "monitor/monitor_state.h"
#include "platform/dos.h"
#include "platform/keys.h"

// Entered from the main menu after it has drawn the monitoring frame.
// Returns when monitoring is left, or with the port it lost when its modem
// was missing or went away; either way the caller then calls
// leaveMonitoring, after showing the loss. The abort exits end the program.
LostPort runMonitoring();
// Closes the call log and every file, and hides the pointer.
void leaveMonitoring();

// Times a call whose ring indicator has just been seen on, or (fromWords)
// whose first ring word has just come, with the actions due during it:
// answer-beep-hangup after the first burst, three-way forwarding and the
// automatic abort after the second.
Call measureCall(bool fromWords = false);

// The command codes the monitor acts on: its keys.
constexpr int CMD_ABORT = keys::ALT_A, CMD_ABH = keys::ALT_H, CMD_FORWARD = keys::ALT_F, CMD_WAKE = keys::ALT_W,
              CMD_NOTIFY = keys::ALT_N, CMD_PRIVATE = keys::ALT_P, CMD_QUIT = keys::ALT_Q, CMD_QUIT_M = keys::ALT_M,
              CMD_BLOCK = keys::ALT_B;
void monitorCommand(int code);
// A command from outside (a broker's command topic), as its key acts, with
// what it names: the block command's number ("" for the last caller).
void commandFromOutside(const dos::Command& command);
