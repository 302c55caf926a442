// The scheduled and call-triggered actions of monitoring: wake-up calls,
// notification, answer-beep-hangup, the configuration abort, and the
// automatic and switch aborts that end the program with an exit code.
#pragma once

#include <string>

#include "monitor/cadence.h"

// The exit code of the configuration abort: the abort schedule's off-time
// has passed (also the main menu's when monitoring is refused past it).
constexpr int EXIT_ABORT_TIME = 255;

// Dialled after every wake-up number: four pauses, then the tones 9191 twice.
constexpr const char* WAKE_UP_TONES = ",,,,9191,9191";

// Ends the program from monitoring: all files closed, the DOS screen back.
// The reason is said where no screen shows it, with the exit code.
[[noreturn]] void endFromMonitoring(int exitCode, const std::string& reason);

// After the second burst: a call of a cadence armed by /AA: ends with 250 + code.
void automaticAbort(int cadence);
// After all bursts: the first /S: (or cadence-count) entry that matches ends
// with 10 x cadence + rings. Returns the cadence the call was classified as again.
int switchAbort(const BurstTiming& timing, int cadence);

// Answer-beep-hangup, right after a call's first burst while it is active:
// answers, lets the caller hear the answer tone, and hangs up.
void abhAnswerCall(const BurstTiming& timing);
// A call with at least one burst may make a notification pending.
void notifyTrigger(int burstCount);

// The periodic pass's steps.
void wakeUpPass();
void notifyPass();
void abhWindowPass();
void configAbortPass();
