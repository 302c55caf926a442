// How well the cadence classifier tells real ring patterns apart once they
// are learned: on the simulated line, three patterns are learned through the
// ring configuration as LL, SS and SL, then calls of each, their bursts and
// pauses jittered, are timed by the monitor's burst measurement and
// classified. The published table of docs/distinctive-ring.md comes from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RingPattern {
    const char* name;
    std::vector<double> onOff;  // one ring: on and off seconds, alternating
};

// The four patterns of the North American standard and the U.K. double ring.
const std::vector<RingPattern>& surveyPatterns();

struct SurveyChoice {
    int pattern[4] = {0, 0, 0, 0};  // per cadence code 1..3, an index into surveyPatterns()
    float learned[4][4] = {};       // per code the row the ring configuration stored
    int classified[4][4] = {};      // [code learned][code the classifier gave, 0 for none]
};

struct SurveySettings {
    int callsEach = 100;       // calls of each learned pattern
    double jitter = 0.05;      // each burst and pause is off by up to this many seconds
    uint32_t seed = 20000103;  // of the generator of the jitter
};

// Learns the three patterns as LL, SS, SL (in that order) and classifies
// the calls. Runs on a simulated platform of its own.
SurveyChoice surveyChoice(int ll, int ss, int sl, const SurveySettings& how);

// Every choice of three of the patterns, as markdown tables.
std::string surveyReport(const SurveySettings& how);
