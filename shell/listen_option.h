// korvel --listen [SECONDS]: the line check, taken only as the first
// argument, before the DOS command tail. The real backend opens the port;
// the check itself is modem/line_check.
#pragma once

#include <string>
#include <vector>

#include "modem/line_check.h"

constexpr const char* LISTEN_OPTION = "--listen";

bool isListenOption(const std::string& firstArgument);

// The words after --listen: none (LINE_CHECK_DEFAULT seconds) or a whole
// number of seconds from 1 to LINE_CHECK_LONGEST. False for anything else,
// with the message for standard error in `error`.
bool parseListenWords(const std::vector<std::string>& words, int& seconds, std::string& error);

// The commands the check tries. A caller-ID or cadence-report command that
// the machine's settings name is tried alone; until they name one, the
// common ones are tried in turn. `configuredCallerId` and
// `configuredCadenceReport` are those settings ("" for none).
LineCheckCommands lineCheckCommandsFor(const std::string& configuredCallerId,
                                       const std::string& configuredCadenceReport);
