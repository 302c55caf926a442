// What monitoring hears in the modem's words, when the machine's settings
// want them (caller ID on, or rings heard in words): the caller ID the
// modem passes on, the rings it names and the cadences it reports. The
// words are read by polls that never wait for a line; the monitoring pass
// reads them once a pass, and the timing of a call while it rings.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "modem/result_words.h"
#include "monitor/cadence.h"
#include "monitor/call.h"

// The longest a caller's number and name are shown, logged or passed on.
constexpr size_t CALLER_NUMBER_CELLS = 20, CALLER_NAME_CELLS = 50;
// Caller ID not yet given to a call waits this long for one to ring.
constexpr double CALLER_WAITS_FOR_A_CALL = 5.0;

struct LineWords {
    ModemWordReader reader;
    CallerId caller;                // caller ID not yet given to a call
    double callerAt = 0;            // when its first field came (ElapsedClock)
    std::vector<ModemEvent> rings;  // ring words read and not yet taken: RING, DRON, DROF
    bool wordsTookACall = false;    // "auto" has taken a call from the words while RI stayed off
    bool lengthsReported = false;   // the modem has reported a burst's length (DRON)
};

extern LineWords& lineWords;  // in monitorRecord (monitor/monitor_record.h)

// Whether calls are heard by their ring words alone (ring-source "words"),
// and whether the ring indicator is looked at for them at all.
bool ringsFromWordsOnly();
bool ringsFromWords();  // "words", or "auto"
// Reads what the modem has said, when its words are wanted: caller ID goes
// to the caller waiting for a call, ring words into lineWords.rings. A poll.
void hearWords();
// Ring words from a call the ring indicator timed are that call's: dropped.
void dropRingWords();
// Caller ID that no call took within 5 s: written to the call log as a line
// of its own, and forgotten. Each pass of the loop.
void strayCallerPass();

// The dial-tone check while monitoring. With the modem's words on, what
// they hold is read first: an OK that an earlier command left waiting would
// otherwise be taken for the dial tone's, and caller ID in them is kept.
bool lineFreeForDialling();

// The steps of timing a call heard by its ring words, as monitor/call.h's
// for the ring indicator: the first burst is the RING that started the call
// (its end is known when the modem reports its length, DRON); a further
// burst is the next RING within ringing-ends-after seconds of the last.
Call wordsFirstBurst();
bool wordsSecondBurst(Call& call);
void wordsFurtherBursts(Call& call);
// A words call's cadence: the one the modem names, mapped by the cadence
// reports; else the classifier's, from the lengths it reported; else the
// line's own (the ring cadence setting).
int wordsCadence(const Call& call);
// The cadence a report ('A', '2', ...) stands for; CADENCE_NONE when none.
int reportedCadence(char report);
// Monitoring's pass, no call ringing: reads the words, and true when a ring
// word starts a call to be timed from the words ("words", or "auto" while
// RI stays off). Ring words are dropped otherwise: the indicator times them.
bool ringWordStartsACall();
// The caller ID of a call just timed (nothing when caller ID is off): what
// came from 5 s before its first burst on, read after it. A call timed by
// the ring indicator waits up to ringing-ends-after seconds after its last
// burst for caller ID not yet come.
CallerId callerOfCall(const Call& call);

// " from 5551234 (SMITH JOHN)", " from private", ...: what a log line gets
// for the caller; "" when none came. Safe for the code page.
std::string callerLogText(const CallerId& caller);
// "private", "out-of-area", "anonymous" or "": why the number is missing.
std::string callerPrivacyWord(const CallerId& caller);
