#include "clock/clock.h"

#include <cmath>

#include "tests/support/sim_fixture.h"

namespace {

struct ConvertCase {
    int minutes, hour, minute;
    int wantMinutes, wantHour, wantMinute;
    const char* label;
};

TEST(ClockConvert, JoinsAndSplits) {
    const ConvertCase cases[] = {
        {0, -1, 0, 0, 0, 0, "a12"},       {720, -1, 0, 720, 12, 0, "p12"},   {1439, -1, 0, 1439, 23, 59, "p11"},
        {0, 13, 5, 785, 13, 5, "p 1"},    {0, 9, 5, 545, 9, 5, "a 9"},       {0, 0, 30, 30, 0, 30, "a12"},
        {0, 22, 0, 1320, 22, 0, "p10"},   {0, 11, 0, 660, 11, 0, "a11"},     {-30, -1, 0, -30, 0, -30, "a12"},
        {0, 5, 75, 375, 5, 75, "a 5"},  // minute is not checked when joining
    };
    for (const auto& c : cases) {
        int minutes = c.minutes, hour = c.hour, minute = c.minute;
        std::string label;
        ClockConvert(minutes, hour, minute, label);
        EXPECT_EQ(minutes, c.wantMinutes) << c.minutes << " " << c.hour;
        EXPECT_EQ(hour, c.wantHour) << c.minutes << " " << c.hour;
        EXPECT_EQ(minute, c.wantMinute) << c.minutes << " " << c.hour;
        EXPECT_EQ(label, c.label) << c.minutes << " " << c.hour;
    }
}

TEST(ClockText, TwelveHourForms) {
    const std::pair<int, const char*> cases[] = {{0, "a12:00"}, {545, "a 9:05"}, {750, "p12:30"},
                                                 {1439, "p11:59"}, {785, "p 1:05"}, {600, "a10:00"}};
    for (auto [minutes, text] : cases) EXPECT_EQ(ClockText(minutes), text) << minutes;
}

TEST(ClockConvert, SteppingTheHourOfP1130GivesA1230) {
    int minutes = 23 * 60 + 30, hour = -1, minute = 0;
    std::string label;
    ClockConvert(minutes, hour, minute, label);
    hour = (hour + 1) % 24;
    ClockConvert(minutes, hour, minute, label);
    EXPECT_EQ(minutes, 30);
    EXPECT_EQ(label, "a12");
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
