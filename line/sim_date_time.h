// A local date and time of the simulated world: where a simulated run, or
// the line of a scenario, starts.
#pragma once

struct SimDateTime {
    int year = 2000, month = 1, day = 3;
    int hour = 9, minute = 0, second = 0;
};

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
long long daysFromCivil(int year, int month, int day);
void civilFromDays(long long days, int& year, int& month, int& day);
