// One call as the ring indicator shows it: the times its first two bursts
// began and ended, how many bursts it had, the cadence they carry, and its
// caller as soon as caller ID has told of it.
// The monitoring loop times it step by step (monitor/monitor.cpp) and
// hands the finished value to everything that acts on a call.
#pragma once

#include "modem/result_words.h"
#include "monitor/cadence.h"
#include "screening/verdict.h"

// A burst of the ring indicator longer than this is no ring: longer than
// any real one, and than any cadence ring learning takes. It means the
// indicator stays on.
constexpr double LONGEST_BURST = 10.0;

// Times are seconds of ElapsedClock.
struct Call {
    double t0 = 0;       // the first burst was seen
    double r1End = 0;    // the first burst ended; 0 while it has not, or when the line was taken before
    double r2Start = 0;  // the second burst began, or the wait for it ended
    double r2End = 0;    // the second burst ended; 0 when there was none
    int burstCount = 0;
    int cadence = CADENCE_NONE;
    bool answered = false;  // answer-beep-hangup took it after its first burst
    bool threeWay = false;  // it started three-way forwarding after its second burst
    // Heard by the modem's ring words rather than the ring indicator: the
    // times are those of the words (a burst's end is known only when the
    // modem reports its length), and the cadence is the one they tell.
    bool fromWords = false;
    char report = 0;                  // the cadence the modem named ('A', '2'); 0 for none
    float burstLength[2] = {-1, -1};  // the first two bursts as the modem timed them (DRON); -1: not told
    float pauseLength = -1;           // the pause before the second burst (DROF); -1: not told
    double lastRing = 0;              // when its last ring word came
    // What caller ID has told of it so far, from the moment it came (while
    // the call rings, or after its last burst); nothing when it is off or
    // none came.
    CallerId caller;
    bool callerKnown = false;  // all of it has come, and "the caller is known" was told
    // What call screening decided for it, once a call, with screening on
    // (monitor/call_screening.h): while it rings, or at its end when its
    // caller was known only then.
    Screening screening;
    bool screened = false;  // the decision has been made
    // Answer-beep-hangup is active and waits for the decision before it
    // answers: a caller on the allow list rings through.
    bool abhAwaitsScreening = false;
    // The decision ends the timing here, for the line to be taken: the
    // caller is blocked (screenedOut), or answer-beep-hangup waited for it
    // and the caller is not allowed (abhAnswersNow).
    bool screenedOut = false;
    bool abhAnswersNow = false;
    bool timingEnds() const { return screenedOut || abhAnswersNow; }
    // A burst outlasted LONGEST_BURST: the timing ended there, and that
    // burst is not counted.
    bool ringStuck = false;
};

// While a call is timed the modem's words are read as they come (with
// their words wanted), and its caller joins it then (monitor/caller_known.h).
// A decision of call screening that ends the timing (Call::timingEnds)
// ends each step at once, with the burst then ringing not counted.

// The ring indicator has just been seen on, or (fromWords) a ring word has
// come: times the first burst to its end. A burst that outlasts
// LONGEST_BURST leaves a call of no burst, with ringStuck.
Call timeFirstBurst(bool fromWords);
// Waits for a second burst up to the pause limit and times it; false when
// none came (r2Start is then the end of the wait), or when it outlasted
// LONGEST_BURST (ringStuck; it is not counted).
bool timeSecondBurst(Call& call);
// Counts the bursts after the second, until a pause outlasts the limit or
// a burst outlasts LONGEST_BURST (ringStuck; it is not counted).
void countFurtherBursts(Call& call);
