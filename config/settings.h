// The one program-wide record of every configured value.
#pragma once

#include <string>

constexpr float CADENCE_UNSET = 86399.0f;  // a cadence value not yet learned
constexpr int YES = -1, NO = 0;            // yes/no settings; any non-zero reads as yes

// The values the file gives RESET LOG FILE, TYPE OF DIAL and FALLBACK.
constexpr int LOG_RESET = 1, LOG_SAVE = 2, LOG_ADD = 3;  // the log at the start of monitoring
constexpr int DIAL_TONE = 1, DIAL_PULSE = 2;
constexpr int FALLBACK_LL = 1, FALLBACK_SS = 2;  // the cadence code that wins a tie

struct DayEntry {
    int onTime = 0;   // MinuteOfDay
    int offTime = 0;  // MinuteOfDay
    std::string number;
};

// A day's schedule window: on-time <= minute <= off-time, both ends
// included; a window never wraps past midnight.
bool inWindow(const DayEntry& day, int minute);

// Seven day entries indexed by DayNumber 1 (Sunday) .. 7 (Saturday); entry 0 is unused.
struct WeeklySchedule {
    DayEntry day[8];
};

// The day whose entries of every schedule apply: a DayNumber, 1 (Sunday) .. 7.
int todayIndex();
// Takes that day from the date. The program does so at start-up, before
// the configuration menu and before monitoring (a menu may have waited
// across midnight), and at midnight while monitoring.
void takeTodayFromDate();

// Per cadence code 1 (LL), 2 (SS), 3 (SL): RING1, PAUSE1, RING2, PAUSE2 in seconds.
enum CadenceValue { RING1 = 0, PAUSE1 = 1, RING2 = 2, PAUSE2 = 3 };
struct CadenceTable {
    // row 0 is unused; nothing is learned yet
    float row[4][4] = {{CADENCE_UNSET, CADENCE_UNSET, CADENCE_UNSET, CADENCE_UNSET},
                       {CADENCE_UNSET, CADENCE_UNSET, CADENCE_UNSET, CADENCE_UNSET},
                       {CADENCE_UNSET, CADENCE_UNSET, CADENCE_UNSET, CADENCE_UNSET},
                       {CADENCE_UNSET, CADENCE_UNSET, CADENCE_UNSET, CADENCE_UNSET}};
};

// Every member holds its default.
struct Settings {
    int comPort = 1;
    std::string modemInitString;
    int machineRings = 4;
    int logMachineCalls = NO;
    int logAllCalls = NO;
    std::string logFileName = "TOLVERN.LOG";
    int logFileMode = LOG_RESET;
    int forwarding = NO;
    int notify = NO;
    int answerBeepHangup = NO;
    WeeklySchedule forwardSchedule;
    WeeklySchedule notifySchedule;
    WeeklySchedule abhSchedule;
    WeeklySchedule wakeUpSchedule;
    WeeklySchedule abortSchedule;
    int wakeUp = NO;
    int configAbort = NO;
    int foregroundColor = 1;
    int backgroundColor = 7;
    float delayAdjust = 0.0f;
    int privateForwarding = NO;
    std::string notifyMessage;
    int ringCadence = 1;
    CadenceTable cadenceTable;
    int maxNotifyAttempts = 3;
    int minNotifyAttempts = 3;
    int dialType = DIAL_TONE;
    int fallback = FALLBACK_LL;
};

extern Settings& settings;  // in configRecord (config/config_record.h)

// Every setting back to its default.
void setDefaultSettings();
