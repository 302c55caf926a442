#include "config/settings.h"

#include "clock/clock.h"
#include "config/config_record.h"

void setDefaultSettings() { settings = Settings{}; }

bool inWindow(const DayEntry& day, int minute) { return day.onTime <= minute && minute <= day.offTime; }

int todayIndex() { return configRecord.todayIndex; }

void takeTodayFromDate() { configRecord.todayIndex = TodayDayNumber(); }
