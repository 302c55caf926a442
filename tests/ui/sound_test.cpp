#include "ui/sound.h"

#include <functional>

#include "base/runtime_error.h"
#include "tests/support/screen_helpers.h"
#include "tests/support/sim_fixture.h"

namespace {

class SoundTest : public SimTest {
protected:
    std::vector<ToneRecord> tonesSince(size_t before) const { return tonesIn(transcriptText().substr(before)); }
};

// Every burst is 12 pairs of 800 Hz and 200 Hz for 0.75 ticks each.
void expectBursts(const std::vector<ToneRecord>& tones, size_t count) {
    ASSERT_EQ(tones.size(), 24 * count);
    for (size_t i = 0; i < tones.size(); ++i) {
        EXPECT_EQ(tones[i].frequency, i % 2 == 0 ? 800 : 200) << i;
        EXPECT_DOUBLE_EQ(tones[i].ticks, 0.75) << i;
    }
}

TEST_F(SoundTest, AlarmRanges) {
    const double BURST = 24 * 0.75 / dos::TICKS_PER_SECOND;  // about one second
    const double PAUSE = 74 / dos::TICKS_PER_SECOND;         // 4.06 s in whole ticks
    const double QUIET = 18 / dos::TICKS_PER_SECOND;         // 1.015 s in whole ticks
    const struct {
        const char* name;
        std::function<void()> alarm;
        double keyAt;                 // seconds after the start, or -1 for no key
        size_t minBursts, maxBursts;  // a part of a burst counts as a whole one in maxBursts
        double seconds;
    } cases[] = {
        {"one burst and its pause", [] { speakerAlarmBurst(); }, -1, 1, 1, BURST + PAUSE},
        {"one round: a burst and its pause", [] { speakerAlarmRounds(1); }, -1, 1, 1, BURST + PAUSE},
        {"two rounds: at most two bursts", [] { speakerAlarmRounds(2); }, -1, 2, 2, 2 * (BURST + PAUSE)},
        {"two rounds with a key during the first pause", [] { speakerAlarmRounds(2); }, 2.0, 1, 1, BURST + PAUSE},
        {"until a key, seen at the end of a pause", speakerAlarmUntilKey, 7.0, 2, 2, 2 * (BURST + PAUSE)},
        {"30 seconds", [] { speakerAlarmFor(30); }, -1, 6, 7, 30.0},
        {"30 seconds with a key during the tones: seen after the quiet pauses", [] { speakerAlarmFor(30); }, 0.5, 1, 1,
         BURST + 4 * QUIET},
        {"5 seconds: the end passes inside the second burst", [] { speakerAlarmFor(5); }, -1, 1, 2, 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.keyAt >= 0)
            sim->at(sim->now() + static_cast<long long>(c.keyAt * 1e6), [this] { sim->typeKey('k', "k"); });
        size_t before = transcriptText().size();
        long long start = sim->now();
        c.alarm();
        double took = (sim->now() - start) / 1e6;
        EXPECT_NEAR(took, c.seconds, 0.1);  // the clock moves in ticks
        auto tones = tonesSince(before);
        if (c.minBursts == c.maxBursts) {
            expectBursts(tones, c.minBursts);
        } else {
            EXPECT_GT(tones.size(), 24 * c.minBursts);  // stopped right after a tone of a later burst
            EXPECT_LT(tones.size(), 24 * c.maxBursts);
        }
        EXPECT_EQ(countLines(transcriptText().substr(before), "BELL"), static_cast<int>(c.maxBursts));
        EXPECT_EQ(sim->keysWaiting(), 0);  // a key that ended the alarm is taken
    }
}

TEST_F(SoundTest, ClickTunesAndTicks) {
    const struct {
        const char* name;
        std::function<void()> play;
        std::vector<std::pair<int, double>> tones;
        double seconds;
    } cases[] = {
        {"low click", [] { playTune(LOW_CLICK); }, {{440, 0.025 * 0.75 * dos::TICKS_PER_SECOND}}, 0.025},
        {"high click", [] { playTune(HIGH_CLICK); }, {{523, 0.025 * 0.75 * dos::TICKS_PER_SECOND}}, 0.025},
        {"window tick", [] { windowTick(); }, {{300, 0.05}, {200, 0.05}}, 0.1 / dos::TICKS_PER_SECOND},
        {"error beep", [] { errorBeep(); }, {{380, 0.3}, {540, 0.3}}, 0.6 / dos::TICKS_PER_SECOND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = transcriptText().size();
        long long start = sim->now();
        c.play();
        EXPECT_NEAR((sim->now() - start) / 1e6, c.seconds, 0.0015);
        auto tones = tonesSince(before);
        ASSERT_EQ(tones.size(), c.tones.size());
        for (size_t i = 0; i < tones.size(); ++i) {
            EXPECT_EQ(tones[i].frequency, c.tones[i].first);
            EXPECT_NEAR(tones[i].ticks, c.tones[i].second, 1e-4);
        }
    }
}

TEST_F(SoundTest, FrequenciesBelow37HzAreAnIllegalFunctionCall) {
    EXPECT_NO_THROW(tone(37, 1));
    try {
        tone(36, 1);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, ERR_ILLEGAL_FUNCTION);
    }
}

}  // namespace
