// korvel --ports [--probe]: taken only as the first argument, before the DOS
// command tail. The real backend lists the COM ports; the program says
// which of them is the configured one.
#pragma once

#include <string>
#include <vector>

constexpr const char* PORTS_OPTION = "--ports";
constexpr const char* PROBE_OPTION = "--probe";

bool isPortsOption(const std::string& firstArgument);

// The words after --ports: none, or --probe. False for anything else, with
// the message for standard error in `error`.
bool parsePortsWords(const std::vector<std::string>& words, bool& probe, std::string& error);

struct ConfiguredPort {
    int port = 1;
    std::string from;     // where the number comes from, for the report
    std::string problem;  // a configuration that could not be read in full; "" when none
};

// The COMPORT= of TOLVERN.CFG in the current directory, the file the
// program reads when it starts without /C:; COM1 without that file.
// Needs the platform installed.
ConfiguredPort configuredComPort();
