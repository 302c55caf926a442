// The distinctive-ring classifier: which learned cadence a call's bursts carry.
#pragma once

#include <string>

constexpr int CADENCE_NONE = 0, CADENCE_LL = 1, CADENCE_SS = 2, CADENCE_SL = 3;

struct Call;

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
// A timed call's cadence, by its first burst when answer-beep-hangup or
// call screening took it (by none when screening took it before that burst
// ended) and by its first two bursts (and the pause between them) otherwise;
// a call heard by words by what its words tell. A
// call is classified once; every consumer reads the label it got.
int classifyCall(const Call& call);
// The cadence a modem's report ('A', '2', ...) stands for by the machine's
// cadence reports; CADENCE_NONE when it stands for none.
int reportedCadence(char report);
// "LL", "SS", "SL"; "" for a code without a label.
std::string cadenceLabel(int code);
// How long the monitor waits for a further burst: the larger learned pause
// of the installation's own cadence, or the 4 s silence of a standard ring
// while that cadence is not learned.
float computeMaxPause();
constexpr float UNLEARNED_MAX_PAUSE = 4.0f;
