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
// Arms StartupOptions from the upper-cased tail (start-up steps 4 and 6 to 7).
// `defaultConfigFile` is the configuration file when no /C: names one.
void parseCommandTail(const std::string& upperTail, const std::string& defaultConfigFile = "TOLVERN.CFG");
bool helpRequested(const std::string& upperTail);

std::string readOwnPath();
int fileAttributes(const std::string& path, int mode);
bool firstRunTest();

// The program: start-up, then the main menu, under the error handler.
int programMain(const std::string& commandTail);
