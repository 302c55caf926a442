// The one program-wide record of every configured value.
#pragma once

#include <string>

constexpr float CADENCE_UNSET = 86399.0f;  // a cadence value not yet learned
constexpr int YES = -1, NO = 0;            // yes/no settings; any non-zero reads as yes

struct DayEntry {
    int onTime = 0;   // MinuteOfDay
    int offTime = 0;  // MinuteOfDay
    std::string number;
};

// Seven day entries indexed by DayNumber 1 (Sunday) .. 7 (Saturday); entry 0 is unused.
struct WeeklySchedule {
    DayEntry day[8];
};

// Per cadence code 1 (LL), 2 (SS), 3 (SL): RING1, PAUSE1, RING2, PAUSE2 in seconds.
enum CadenceValue { RING1 = 0, PAUSE1 = 1, RING2 = 2, PAUSE2 = 3 };
struct CadenceTable {
    float row[4][4];  // row 0 is unused
};

struct Settings {
    int comPort;
    std::string modemInitString;
    int machineRings;
    int logMachineCalls;
    int logAllCalls;
    std::string logFileName;
    int logFileMode;  // 1 Reset, 2 Save, 3 Add
    int forwarding;
    int notify;
    int answerBeepHangup;
    WeeklySchedule forwardSchedule;
    WeeklySchedule notifySchedule;
    WeeklySchedule abhSchedule;
    WeeklySchedule wakeUpSchedule;
    WeeklySchedule abortSchedule;
    int wakeUp;
    int configAbort;
    int foregroundColor;
    int backgroundColor;
    float delayAdjust;
    int privateForwarding;
    std::string notifyMessage;
    int ringCadence;
    CadenceTable cadenceTable;
    int maxNotifyAttempts;
    int minNotifyAttempts;
    int dialType;  // 1 tone, 2 pulse
    int fallback;  // 1 LL, 2 SS
};

extern Settings settings;

void setDefaultSettings();
