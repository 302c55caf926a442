// The configuration layer's one record: the settings, what the command tail
// set, and the day whose schedule entries apply. Each member takes its
// default from its own definition, and resetConfigRecord renews them all
// (the program's reset calls it with the other layers' resets). The layer
// keeps no other writable global: a test of the build
// (tests/layers/records.sh) fails on one.
#pragma once

#include "config/settings.h"
#include "config/startup_options.h"

struct ConfigRecord {
    Settings settings;
    StartupOptions startupOptions;
    int todayIndex = 1;  // DayNumber; see takeTodayFromDate
};

extern ConfigRecord configRecord;

void resetConfigRecord();
