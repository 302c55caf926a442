#include "clock/clock.h"

#include <cmath>

#include "platform/dos.h"
#include "tests/support/sim_fixture.h"

namespace {

TEST(ClockSplit, HourMinuteAndLabel) {
    const struct {
        int minutes, hour, minute;
        const char* label;
    } cases[] = {
        {0, 0, 0, "a12"}, {720, 12, 0, "p12"}, {1439, 23, 59, "p11"}, {-30, 0, -30, "a12"},  // toward zero
    };
    for (const auto& c : cases) {
        int hour, minute;
        SplitClock(c.minutes, hour, minute);
        EXPECT_EQ(hour, c.hour) << c.minutes;
        EXPECT_EQ(minute, c.minute) << c.minutes;
        EXPECT_EQ(HourLabel(hour), c.label) << c.minutes;
    }
}

TEST(ClockJoin, MinuteOfDayAndLabel) {
    const struct {
        int hour, minute, minutes;
        const char* label;
    } cases[] = {
        {13, 5, 785, "p 1"},  {9, 5, 545, "a 9"},  {0, 30, 30, "a12"},
        {22, 0, 1320, "p10"}, {11, 0, 660, "a11"}, {5, 75, 375, "a 5"},  // minute is not checked when joining
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JoinClock(c.hour, c.minute), c.minutes) << c.hour << ":" << c.minute;
        EXPECT_EQ(HourLabel(c.hour), c.label) << c.hour;
    }
}

TEST(ClockText, TwelveHourForms) {
    const std::pair<int, const char*> cases[] = {{0, "a12:00"},    {545, "a 9:05"}, {750, "p12:30"},
                                                 {1439, "p11:59"}, {785, "p 1:05"}, {600, "a10:00"}};
    for (auto [minutes, text] : cases) EXPECT_EQ(ClockText(minutes), text) << minutes;
}

TEST(ClockJoin, SteppingTheHourOfP1130GivesA1230) {
    int hour, minute;
    SplitClock(23 * 60 + 30, hour, minute);
    hour = (hour + 1) % 24;
    EXPECT_EQ(JoinClock(hour, minute), 30);
    EXPECT_EQ(HourLabel(hour), "a12");
}

TEST(DayName, AllDays) {
    const char* names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (int d = 1; d <= 7; ++d) EXPECT_EQ(DayName(d), names[d - 1]);
}

TEST(FileDateStamp, FromPackedDate) {
    auto pack = [](int y, int m, int d) { return static_cast<uint16_t>(((y - 1980) << 9) | (m << 5) | d); };
    EXPECT_EQ(DateStampFromDos(pack(1993, 5, 7)), " 5/07/1993");
    EXPECT_EQ(DateStampFromDos(pack(2050, 12, 31)), "12/31/2050");
    EXPECT_EQ(DateStampFromDos(pack(2107, 1, 1)), " 1/01/2107");  // the year field is unsigned
}

class ClockOnSim : public SimTest {};

TEST_F(ClockOnSim, DateTimeAndDayNumber) {
    SimPlatform::Config c;
    c.start = {1993, 5, 8, 9, 5, 8};  // a Saturday
    start(c);
    EXPECT_EQ(TodayDayNumber(), 7);
    EXPECT_EQ(SystemDateText(), "05-08-1993");
    EXPECT_EQ(SystemTimeText(), "09:05:08");
    EXPECT_EQ(NowMinute(), 545);
}

TEST_F(ClockOnSim, SecondsClockMovesInTickSteps) {
    SimPlatform::Config c;
    c.start = {2000, 1, 3, 0, 0, 0};
    start(c);
    float first = SecondsClock();
    EXPECT_LT(first, 0.06f);
    TickDelay(1.0);  // 18 ticks
    float later = SecondsClock();
    float ticks = later / 0.05492549321979919f;
    EXPECT_NEAR(ticks, std::round(ticks), 1e-3);
    EXPECT_NEAR(later, 1.0, 0.06);
}

TEST_F(ClockOnSim, TickDelayCountsRoundedTicks) {
    const std::pair<double, int> cases[] = {{0.0, 0}, {0.02, 0}, {0.03, 1}, {0.1, 2}, {0.5, 9}, {2.0, 36}};
    for (auto [seconds, ticks] : cases) {
        uint64_t before = sim->monotonicTicks();
        TickDelay(seconds);
        EXPECT_EQ(sim->monotonicTicks() - before, static_cast<uint64_t>(ticks)) << seconds;
    }
}

TEST_F(ClockOnSim, SecondsClockRestartsAtMidnightButElapsedClockGoesOn) {
    SimPlatform::Config c;
    c.start = {2000, 1, 3, 23, 59, 59};
    start(c);
    double before = ElapsedClock();
    EXPECT_GT(SecondsClock(), 86398.0f);
    TickDelay(2.0);
    EXPECT_LT(SecondsClock(), 1.5f);
    EXPECT_NEAR(ElapsedClock() - before, 2.0, 0.1);
    EXPECT_EQ(TodayDayNumber(), 3);  // Tuesday after Monday
}

TEST_F(ClockOnSim, ElapsedClockIgnoresAWallClockStep) {
    double before = ElapsedClock();
    sim->stepWallClock(-3600LL * 1000000);  // the clock is set back an hour
    TickDelay(1.0);
    EXPECT_NEAR(ElapsedClock() - before, 1.0, 0.1);
    EXPECT_EQ(SystemTimeText().substr(0, 2), "08");
}

}  // namespace

namespace {

// The limit is the first tick whose elapsed-clock reading is past the
// seconds, for seconds on a tick's own reading, just around it, and far out.
TEST(TickPastElapsed, FirstTickWhoseReadingIsPast) {
    auto reading = [](uint64_t tick) { return static_cast<double>(tick) / dos::TICKS_PER_SECOND; };
    EXPECT_EQ(ElapsedAtTick(123456), reading(123456));
    for (uint64_t tick : {0ull, 1ull, 17ull, 18ull, 123456ull, 11013120ull}) {
        for (double seconds : {reading(tick), std::nextafter(reading(tick), 0.0), std::nextafter(reading(tick), 1e30),
                               reading(tick) + 0.03}) {
            uint64_t got = TickPastElapsed(seconds);
            EXPECT_GT(reading(got), seconds) << seconds;
            if (got > 0) {
                EXPECT_LE(reading(got - 1), seconds) << seconds;
            }
        }
    }
    EXPECT_EQ(TickPastElapsed(-1), 0u);
}

}  // namespace
