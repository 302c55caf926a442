// Start-up and the command line: from process entry to the main menu.
#pragma once

#include <string>
#include <vector>

#include "config/startup_options.h"

// The keywords of the switches the help screen does not mention.
constexpr const char* CADENCE_COUNT_SWITCH = "/R:";  // /R:2SS1LL: abort on 2 SS rings or 1 LL ring
constexpr const char* THREE_WAY_SWITCH = "/3W:";     // /3W:5: three-way forwarding for 5 minutes
constexpr const char* WAKE_ALARM_SWITCH = "/BEEP";   // wake-up calls sound the speaker instead

// The release number, "1.01": the project's version, given by the build.
std::string versionText();
std::string creditsLine();
std::vector<std::string> helpLines();

void splitTailWords(const std::string& tail);
// Splits the upper-cased tail into words and arms StartupOptions from its
// switches: the wake alarm, the switch and automatic aborts, three-way
// forwarding, direct monitoring and the configuration file's name
// (`defaultConfigFile` when no /C: names one). The help switches are
// helpRequested's.
void parseCommandTail(const std::string& upperTail, const std::string& defaultConfigFile = "TOLVERN.CFG");
bool helpRequested(const std::string& upperTail);

std::string readOwnPath();
bool firstRunTest();

// The program: start-up, then the main menu, under the error handler.
int programMain(const std::string& commandTail);
