// The options in the Linux style: --help (-h) and --version, answered with
// text alone before any terminal or port is touched, and --headless, which
// runs monitoring with no terminal. Every other argument that begins with
// "-" is a mistake (exit code 2); the rest is the DOS command tail.
#pragma once

#include <string>
#include <vector>

bool isLinuxOption(const std::string& argument);  // --help, -h, --version

struct ProgramArguments {
    std::string tail;         // the DOS command tail: the other arguments, one blank apart
    bool headless = false;    // --headless; the tail then has /G:M
    std::string linuxOption;  // the first of --help, -h, --version, or ""
    std::string problem;      // the first argument that is no option, said with the usage
};
ProgramArguments readProgramArguments(const std::vector<std::string>& arguments);
// The tail with /G:M, which a start without a terminal needs, added when missing.
std::string headlessTail(const std::string& tail);
// The text the option prints: the usage for --help, the name and version for --version.
std::string linuxOptionText(const std::string& option);
// Prints that text on standard output; the exit code is 1 when it could not be written.
int printLinuxOption(const std::string& option);

std::string usageText();
// The name and version, "PROGRAM (Ringwarden) VERSION", then the copyright and the licence.
std::string versionBanner(const std::string& program = "korvel");
