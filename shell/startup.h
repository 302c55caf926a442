// Start-up and the command line: from process entry to the main menu.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"

struct SwitchAbortEntry {
    int rings = 0;
    int cadence = 0;
};

constexpr int MAX_SWITCH_ABORTS = 7;

struct StartupOptions {
    std::vector<std::string> tailWords;  // index 0 unused; words 1..count
    int tailWordCount = 0;
    bool directMonitoring = false;
    // The monitoring last begun was begun by /G:M (or again by itself, after
    // its modem came back): nobody need be at the keyboard.
    bool unattendedMonitoring = false;
    std::string configFileName = "TOLVERN.CFG";
    // Entries 0 .. switchAbortCount - 1, at most MAX_SWITCH_ABORTS.
    SwitchAbortEntry switchAbortTable[MAX_SWITCH_ABORTS];
    int switchAbortCount = 0;
    bool autoAbortSet[4] = {false, false, false, false};  // any, LL, SS, SL
    bool threeWayMode = false;
    bool localWakeAlarm = false;
    int threeWayMinutes = 0;
    int todayIndex = 1;
};

extern StartupOptions& startupOptions;  // in programState (shell/program_state.h)

struct DosScreenSnapshot {
    dos::VideoCell cells[dos::SCREEN_ROWS * dos::SCREEN_COLS];
    int cursorRow = 1, cursorCol = 1;
};

// The keywords of the switches the help screen does not mention.
constexpr const char* CADENCE_COUNT_SWITCH = "/R:";  // /R:2SS1LL: abort on 2 SS rings or 1 LL ring
constexpr const char* THREE_WAY_SWITCH = "/3W:";     // /3W:5: three-way forwarding for 5 minutes
constexpr const char* WAKE_ALARM_SWITCH = "/BEEP";   // wake-up calls sound the speaker instead

std::string versionText();
std::string creditsLine();
std::vector<std::string> helpLines();

void splitTailWords(const std::string& tail);
// Splits the upper-cased tail into words and arms StartupOptions from its
// switches: the wake alarm, the switch and automatic aborts, three-way
// forwarding, direct monitoring and the configuration file's name. The
// help switches are helpRequested's.
void parseCommandTail(const std::string& upperTail);
bool helpRequested(const std::string& upperTail);

std::string readOwnPath();
bool firstRunTest();

void saveDosScreen();
void restoreDosScreen();

// The program: start-up, then the main menu, under the error handler.
int programMain(const std::string& commandTail);
