// The options in the Linux style, --help and --version: taken only as the
// first argument, before the DOS command tail, and answered with text alone,
// before any terminal or port is touched.
#pragma once

#include <string>

bool isLinuxOption(const std::string& firstArgument);
// The text the option prints: the usage for --help, the name and version for --version.
std::string linuxOptionText(const std::string& option);
// Prints that text on standard output; the exit code is 1 when it could not be written.
int printLinuxOption(const std::string& option);

std::string usageText();
// The name and version, "PROGRAM (Ringwarden) VERSION", then the copyright and the licence.
std::string versionBanner(const std::string& program = "korvel");
