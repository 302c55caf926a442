#include "shell/ports_option.h"

#include "base/runtime_error.h"
#include "config/configfile.h"
#include "config/fileexists.h"
#include "config/settings.h"
#include "platform/dos.h"
#include "shell/shell_record.h"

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
    // The file a start without /C: reads: TOLVERN.CFG, or what korvel.conf's [files] names.
    const std::string configFile = dos::machineSettings().files.configuration;
    if (!FileExists(configFile)) {
        configured.from = "no " + configFile + (configFile.find('/') == std::string::npos ? " here" : "");
        return configured;
    }
    configured.from = "COMPORT= of " + configFile;
    try {
        readConfigFile(configFile);
    } catch (const RuntimeError& error) {
        // COMPORT= is the first line, so it is often read even so.
        configured.problem = configFile + " could not be read in full (error " + std::to_string(error.number) + ")";
    }
    configured.port = settings.comPort;
    return configured;
}
