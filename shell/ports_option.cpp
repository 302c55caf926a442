#include "shell/ports_option.h"

#include "config/configfile.h"
#include "config/fileexists.h"
#include "config/settings.h"
#include "platform/runtime_error.h"
#include "shell/shell_record.h"

namespace {
constexpr const char* CONFIG_FILE = "TOLVERN.CFG";
}

bool isPortsOption(const std::string& firstArgument) { return firstArgument == PORTS_OPTION; }

bool parsePortsWords(const std::vector<std::string>& words, bool& probe, std::string& error) {
    probe = false;
    for (const std::string& word : words) {
        if (word == PROBE_OPTION && !probe) {
            probe = true;
            continue;
        }
        error = std::string(PORTS_OPTION) + " takes only " + PROBE_OPTION + ", not \"" + word + "\"";
        return false;
    }
    return true;
}

ConfiguredPort configuredComPort() {
    ConfiguredPort configured;
    resetProgramState();
    if (!FileExists(CONFIG_FILE)) {
        configured.from = std::string("no ") + CONFIG_FILE + " here";
        return configured;
    }
    configured.from = std::string("COMPORT= of ") + CONFIG_FILE;
    try {
        readConfigFile(CONFIG_FILE);
    } catch (const RuntimeError& error) {
        // COMPORT= is the first line, so it is often read even so.
        configured.problem = std::string(CONFIG_FILE) + " could not be read in full (error " +
                             std::to_string(error.number) + ")";
    }
    configured.port = settings.comPort;
    return configured;
}
