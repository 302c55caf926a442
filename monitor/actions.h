// The scheduled and call-triggered actions of monitoring: wake-up calls,
// notification, answer-beep-hangup, the configuration abort, and the
// automatic and switch aborts that end the program with an exit code.
#pragma once

#include <string>

struct Call;

// The exit code of the configuration abort: the abort schedule's off-time
// has passed (also the main menu's when monitoring is refused past it).
constexpr int EXIT_ABORT_TIME = 255;

// Dialled after every wake-up number: four pauses, then the tones 9191 twice.
constexpr const char* WAKE_UP_TONES = ",,,,9191,9191";

// The wake-up call, while monitoring runs.
struct WakeUpCall {
    bool armed = false;  // a wake-up call is still due today
};
extern WakeUpCall& wakeUpCall;

// Notification: a call out to the owner after the answering machine took a call.
struct Notification {
    bool enabled = false;  // NOTIFY, until Alt+N; midnight restores it
    bool armed = false;    // inside today's window, with a number to call
    bool pending = false;  // a call is to be notified; each periodic pass tries once
    int attempts = 0;      // the attempts made for the pending one
};
extern Notification& notification;

// Answer-beep-hangup: calls answered and hung up during set hours.
struct AnswerBeepHangup {
    bool enabled = false;  // ANSWER, BEEP, HANGUP, until Alt+H; midnight restores it
    bool active = false;   // inside today's window: the next call is answered
};
extern AnswerBeepHangup& answerBeepHangup;

// At the start of monitoring: the wake-up call, notification and
// answer-beep-hangup as the settings arm them for today.
void startActions();

// Ends the program from monitoring: all files closed, the DOS screen back.
// The reason is said where no screen shows it, with the exit code.
[[noreturn]] void endFromMonitoring(int exitCode, const std::string& reason);

// After the second burst: a call of a cadence armed by /AA: ends with 250 + code.
void automaticAbort(const Call& call);
// After all bursts: the first /S: (or cadence-count) entry that matches
// ends with 10 x cadence + rings.
void switchAbort(const Call& call);

// Answer-beep-hangup, right after a call's first burst while it is active:
// answers, lets the caller hear the answer tone, and hangs up.
void abhAnswerCall(const Call& call);
// A call that call screening blocked, at once, while it rings: the line
// taken ("ATH1") and put back a second later ("ATH0"), or with the action
// "answer-tone" answered as answer-beep-hangup answers, so that the caller
// hears the answer tone, and hung up.
void screenOutCall();
// A call of the answering machine's ring count may make a notification pending.
void notifyTrigger(const Call& call);
// Whether notifyTrigger makes a notify call pending for the call.
bool notifyTakes(const Call& call);

// The periodic pass's steps.
void wakeUpPass();
void notifyPass();
void abhWindowPass();
void configAbortPass();
