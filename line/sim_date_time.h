// A local date and time of the simulated world: where a simulated run, or
// the line of a scenario, starts.
#pragma once

struct SimDateTime {
    int year = 2000, month = 1, day = 3;
    int hour = 9, minute = 0, second = 0;
};

// The years a DOS clock can be set to.
constexpr int DOS_FIRST_YEAR = 1980, DOS_LAST_YEAR = 2099;

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
long long daysFromCivil(int year, int month, int day);
void civilFromDays(long long days, int& year, int& month, int& day);
// Whether the year, month and day name a day of the calendar (2000-02-29
// does, 2001-02-29 and 2000-04-31 do not).
bool isCivilDate(int year, int month, int day);
