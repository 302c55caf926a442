#include "monitor/cadence.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "monitor/call.h"

namespace {

class Cadence : public ::testing::Test {
protected:
    void SetUp() override {
        setDefaultSettings();
        lastCadence = CADENCE_NONE;
    }
    static void learn(int code, float ring1, float pause1, float ring2, float pause2) {
        float* row = settings.cadenceTable.row[code];
        row[RING1] = ring1, row[PAUSE1] = pause1, row[RING2] = ring2, row[PAUSE2] = pause2;
    }
    // A table in which d(1), d(2), d(3) for the call (0, 0, 0) are the given distances.
    static void distances(float d1, float d2, float d3) {
        learn(1, d1, 0, 0, 0);
        learn(2, d2, 0, 0, 0);
        learn(3, d3, 0, 0, 0);
    }
};

TEST_F(Cadence, LearnedCallsAreClassifiedWhateverPause2Holds) {
    learn(1, 2.0f, 4.0f, 2.0f, 86399);
    learn(2, 0.8f, 0.4f, 0.8f, 4.0f);
    learn(3, 0.4f, 0.2f, 1.2f, 4.0f);
    const std::tuple<float, float, float, int> calls[] = {
        {2.0f, 4.0f, 2.0f, CADENCE_LL}, {0.8f, 0.4f, 0.8f, CADENCE_SS}, {0.4f, 0.2f, 1.2f, CADENCE_SL},
        {1.9f, 4.1f, 2.1f, CADENCE_LL}, {0.7f, 0.5f, 0.9f, CADENCE_SS}, {0.45f, 0.25f, 1.1f, CADENCE_SL},
    };
    for (auto [r1, p1, r2, want] : calls) EXPECT_EQ(classifyCadence(r1, p1, r2), want) << r1 << " " << p1 << " " << r2;
}

TEST_F(Cadence, UnlearnedTableGivesTheFallback) {
    EXPECT_EQ(classifyCadence(2, 4, 2), CADENCE_LL);
    settings.fallback = 2;
    EXPECT_EQ(classifyCadence(2, 4, 2), CADENCE_SS);
}

TEST_F(Cadence, TieRulesUnderBothFallbacks) {
    struct Case {
        float d1, d2, d3;
        int fallback, previous, want;
    };
    const Case cases[] = {
        {1, 1, 2, 1, 0, CADENCE_LL},  // d1 = d2 < d3
        {1, 1, 2, 2, 0, CADENCE_SS},
        {1, 2, 1, 1, 0, CADENCE_LL},    // d1 = d3 < d2
        {1, 2, 1, 2, 0, CADENCE_NONE},  // no rule: the previous result, none yet
        {1, 2, 1, 2, CADENCE_SL, CADENCE_SL},
        {2, 1, 1, 1, CADENCE_LL, CADENCE_LL},  // the two others tie below the fallback
        {2, 1, 1, 1, 0, CADENCE_NONE},
        {2, 1, 1, 2, 0, CADENCE_SS},  // d2 = d3 < d1 with fallback SS
        {3, 2, 1, 1, 0, CADENCE_SL},
        {3, 2, 1, 2, 0, CADENCE_SL},
    };
    for (const auto& c : cases) {
        distances(c.d1, c.d2, c.d3);
        settings.fallback = c.fallback;
        lastCadence = c.previous;
        EXPECT_EQ(classifyCadence(0, 0, 0), c.want) << c.d1 << c.d2 << c.d3 << " fallback " << c.fallback;
        EXPECT_EQ(lastCadence, c.want);
    }
}

TEST_F(Cadence, NegativeSecondBurstCountsAsZero) {
    learn(1, 2, 4, 0, 4);
    learn(2, 2, 4, 1, 4);
    learn(3, 9, 9, 9, 9);
    EXPECT_EQ(classifyCadence(2, 4, -3), CADENCE_LL);
}

TEST_F(Cadence, AFirstBurstAloneIsMatchedWithRing1) {
    learn(1, 2.0f, 4.0f, 2.0f, 4.0f);
    learn(2, 0.4f, 0.2f, 0.4f, 2.0f);
    learn(3, 0.7f, 0.5f, 1.5f, 3.5f);
    const std::pair<float, int> bursts[] = {
        {2.0f, CADENCE_LL}, {1.8f, CADENCE_LL}, {0.4f, CADENCE_SS}, {0.7f, CADENCE_SL}, {0.5f, CADENCE_SS},
    };
    for (auto [r1, want] : bursts) {
        EXPECT_EQ(classifyFirstBurst(r1), want) << r1;
        EXPECT_EQ(lastCadence, want);
    }
    // The tie rules are those of a whole call: FALLBACK wins a tie.
    learn(2, 2.0f, 0.2f, 0.4f, 2.0f);
    EXPECT_EQ(classifyFirstBurst(2.0f), CADENCE_LL);
    settings.fallback = 2;
    EXPECT_EQ(classifyFirstBurst(2.0f), CADENCE_SS);
}

// A call is classified by one rule, chosen by how it was heard. The SS
// call answered after its 0.4 s first burst, with the long wait that the
// answer made before the wait for a second burst ended, is SS by its first
// burst and would be LL by the whole-call rule.
TEST_F(Cadence, ACallIsClassifiedByTheRuleOfHowItWasHeard) {
    learn(1, 2.0f, 4.0f, 2.0f, 4.0f);
    learn(2, 0.4f, 0.2f, 0.4f, 2.0f);
    learn(3, 0.7f, 0.5f, 1.5f, 3.5f);
    auto call = [](double r1End, double r2Start, double r2End, int bursts, bool answered) {
        Call c;
        c.t0 = 100;
        c.r1End = 100 + r1End, c.r2Start = 100 + r2Start, c.r2End = r2End ? 100 + r2End : 0;
        c.burstCount = bursts;
        c.answered = answered;
        return c;
    };
    const struct {
        const char* what;
        Call heard;
        int want;
    } cases[] = {
        {"answered after its first burst", call(0.4, 10.0, 0, 1, true), CADENCE_SS},
        {"answered, and a burst after the answer", call(0.4, 10.0, 10.4, 2, true), CADENCE_SS},
        {"the same timing, not answered", call(0.4, 10.0, 0, 1, false), CADENCE_LL},
        {"one burst: no second burst counts", call(0.4, 0.6, 0, 1, false), CADENCE_SS},
        {"two bursts", call(0.7, 1.2, 2.7, 2, false), CADENCE_SL},
    };
    for (const auto& c : cases) EXPECT_EQ(classifyCall(c.heard), c.want) << c.what;
}

TEST_F(Cadence, Labels) {
    const std::pair<int, const char*> cases[] = {{1, "LL"}, {2, "SS"}, {3, "SL"}, {0, ""}, {4, ""}};
    for (auto [code, label] : cases) EXPECT_EQ(cadenceLabel(code), label) << code;
}

TEST_F(Cadence, MaxPauseOfTheOwnCadence) {
    EXPECT_FLOAT_EQ(computeMaxPause(), UNLEARNED_MAX_PAUSE);  // not learned: not a day
    learn(2, 0.8f, 0.4f, 0.8f, 4.2f);
    settings.ringCadence = 2;
    EXPECT_FLOAT_EQ(computeMaxPause(), 4.2f);
    learn(2, 0.8f, 5.0f, 0.8f, 4.2f);
    EXPECT_FLOAT_EQ(computeMaxPause(), 5.0f);
    settings.ringCadence = 1;
    EXPECT_FLOAT_EQ(computeMaxPause(), UNLEARNED_MAX_PAUSE);
    settings.ringCadence = 7;  // a hand-edited file
    EXPECT_FLOAT_EQ(computeMaxPause(), UNLEARNED_MAX_PAUSE);
}

}  // namespace
