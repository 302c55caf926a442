#include "config/settings.h"

Settings settings;

void setDefaultSettings() {
    Settings& s = settings;
    s.comPort = 1;
    s.modemInitString = "";
    s.machineRings = 4;
    s.logMachineCalls = NO;
    s.logAllCalls = NO;
    s.logFileName = "TOLVERN.LOG";
    s.logFileMode = 1;
    s.forwarding = NO;
    s.notify = NO;
    s.answerBeepHangup = NO;
    for (WeeklySchedule* w : {&s.forwardSchedule, &s.notifySchedule, &s.abhSchedule, &s.wakeUpSchedule, &s.abortSchedule})
        for (auto& d : w->day) d = DayEntry{};
    s.wakeUp = NO;
    s.configAbort = NO;
    s.foregroundColor = 1;
    s.backgroundColor = 7;
    s.delayAdjust = 0.0f;
    s.privateForwarding = NO;
    s.notifyMessage = "";
    s.ringCadence = 1;
    for (auto& row : s.cadenceTable.row)
        for (float& v : row) v = CADENCE_UNSET;
    s.maxNotifyAttempts = 3;
    s.minNotifyAttempts = 3;
    s.dialType = 1;
    s.fallback = 1;
}
