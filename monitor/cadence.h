// Ring bursts and the distinctive-ring cadence they carry.
#pragma once

#include <string>

#include "modem/result_words.h"

constexpr int CADENCE_NONE = 0, CADENCE_LL = 1, CADENCE_SS = 2, CADENCE_SL = 3;

// The measurement of one call, in seconds of ElapsedClock.
struct BurstTiming {
    double t0 = 0;       // the first burst was seen
    double r1End = 0;    // the first burst ended
    double r2Start = 0;  // the second burst began, or the wait for it ended
    double r2End = 0;    // the second burst ended; 0 when there was none
    int burstCount = 0;
    // Heard by the modem's ring words: the times are those of the words
    // (a burst's end is known only when the modem reports its length), and
    // the cadence was told when the call was timed.
    bool fromWords = false;
};

// The code the classifier returned last; kept for the whole run of the program.
extern int& lastCadence;  // in monitorRecord (monitor/monitor_record.h)

// The cadence nearest to the measured lengths by the learned table;
// FALLBACK wins ties, and when no rule applies the previous result stands.
int classifyCadence(float r1, float p1, float r2);
// A call known only by its first burst (one that answer-beep-hangup took):
// the same rules on the distance of that burst from each learned RING1.
// Zeros for the pause and the second burst would count the learned ones
// as distance, and so never name a cadence with a long pause.
int classifyFirstBurst(float r1);
// "LL", "SS", "SL"; "" for a code without a label.
std::string cadenceLabel(int code);
// How long the monitor waits for a further burst: the larger learned pause
// of the installation's own cadence, or the 4 s silence of a standard ring
// while that cadence is not learned.
float computeMaxPause();
constexpr float UNLEARNED_MAX_PAUSE = 4.0f;

// Times the bursts of a call whose ring indicator has just been seen on, and
// classifies it. `threeWay` comes back set when the call started three-way
// forwarding after its second burst (it is then not handled further).
struct CallResult {
    int cadence = CADENCE_NONE;
    bool threeWay = false;
    CallerId caller;  // what caller ID told of it; nothing when it is off or none came
};
CallResult measureCall(BurstTiming& timing);
