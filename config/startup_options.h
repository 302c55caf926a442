// What the command tail set, as parsed at start-up (shell/startup.h).
#pragma once

#include <string>
#include <vector>

struct SwitchAbortEntry {
    int rings = 0;
    int cadence = 0;
};

constexpr int MAX_SWITCH_ABORTS = 7;

struct StartupOptions {
    std::vector<std::string> tailWords;  // index 0 unused; words 1..count
    int tailWordCount = 0;
    bool directMonitoring = false;  // /G:M: monitoring begins without the main menu's question
    std::string configFileName = "TOLVERN.CFG";
    // Entries 0 .. switchAbortCount - 1, at most MAX_SWITCH_ABORTS.
    SwitchAbortEntry switchAbortTable[MAX_SWITCH_ABORTS];
    int switchAbortCount = 0;
    bool autoAbortSet[4] = {false, false, false, false};  // any, LL, SS, SL
    // Three-way forwarding; the configuration menu switches it off again
    // when scheduled forwarding is switched on.
    bool threeWayMode = false;
    bool localWakeAlarm = false;
    int threeWayMinutes = 0;
};

extern StartupOptions& startupOptions;  // in configRecord (config/config_record.h)
