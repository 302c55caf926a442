// Call screening while monitoring runs: the lists read at the start and
// looked at again before each decision, the decision for each call while it
// rings, what the call log, the screen and the call's reports get of it, the
// count of calls blocked today, and the last caller blocked in one action.
// Which callers the lists block or allow is the screening layer's
// (screening/); taking the line for a blocked call is an action
// (screenOutCall, monitor/actions.h).
#pragma once

#include <string>

#include "modem/result_words.h"
#include "platform/dos.h"
#include "screening/list_files.h"

struct Call;

// Screening's state: kept for the whole run, so that a return to
// monitoring keeps the lists as read and the day's count.
struct CallScreening {
    ScreeningLists lists;
    bool listsSet = false;    // the lists' files are named (on the first look)
    std::string lastNumber;   // the number the last call brought, as caller ID gave it; "" for none
    int blockedToday = 0;     // the calls blocked on countedDate
    std::string countedDate;  // SystemDateText of the day counted; "" before the first
};
extern CallScreening& callScreening;  // in monitorRecord (monitor/monitor_record.h)

// Screening acts on calls: its mode is not off, and caller ID is on (with
// caller ID off the lists could only ever see calls without it).
bool screeningOn();
// At the start of monitoring: the lists read (or looked at again), and
// what there is to say of them said; with a mode set but caller ID off,
// that is said instead, once.
void startScreening();

// The decision for the call, once a call, with screening on: the lists
// looked at again, the verdict reported to the machine, and the timing told
// to end when the line is to be taken (Call::screenedOut for a blocked
// caller, Call::abhAnswersNow when answer-beep-hangup waited for it). Made
// the moment its caller is known, or when no caller ID came by its next
// burst or its end.
void screenCall(Call& call);
// Whether the number that has come decides the call whatever name follows
// it: no name on the allow list could let the caller through, and the
// caller is blocked or answer-beep-hangup waits to answer a caller it does
// not let through. The caller is then known without its name.
bool numberDecides(const Call& call);
// Answer-beep-hangup waits for the decision before it answers: screening
// takes the line (not off, nor log-only) and the allow list holds entries.
bool abhAwaitsScreening();

// The call is blocked: the line was taken for it, or its caller was known
// only after its last ring (nothing could be done on the line then). In
// log-only mode no call is blocked.
bool callBlocked(const Call& call);
// In log-only mode: the lists would have blocked the call.
bool callWouldBeBlocked(const Call& call);
// The allow list's name for the caller; "" when the caller is not on it
// under a name.
std::string listedName(const Call& call);
// What the call log and the screen add to a call's line after its caller:
// " blocked (telemarketer)", " would have been blocked", ""; in the code page.
std::string screeningLogText(const Call& call);
// The decision as the call's report gives it (its fields stay "" with
// screening off).
void addScreening(dos::CallReport& report, const Call& call);

// After a call: its number is the last caller's, and a blocked call is
// counted for the day.
void noteScreenedCall(const Call& call);
// The calls blocked today (0 on a new day).
int callsBlockedToday();

// Alt+B, or a command from outside: `number` added to the block list with
// the reason and the date, or the last call's number for "". The screen's
// row under the last call says what was done, and so does the error output
// where no screen shows.
void blockCommand(const std::string& number, const std::string& reason);
