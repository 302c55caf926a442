// korvel: the program on the real Linux platform.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/port_survey.h"
#include "platform/settings/korvel_conf.h"
#include "shell/errors.h"
#include "shell/linux_options.h"
#include "shell/ports_option.h"
#include "shell/startup.h"

namespace {
// --ports [--probe]: the terminal is never touched; the platform is there for
// the configuration file and for its signal layer, which hangs up and
// unlocks a port being probed should a signal end the process.
int portsMain(int argc, char** argv) {
    bool probe = false;
    std::string error;
    if (!parsePortsWords(std::vector<std::string>(argv + 2, argv + argc), probe, error)) {
        std::fprintf(stderr, "korvel: %s\n", error.c_str());
        return 2;
    }
    LinuxPlatform linuxPlatform;
    installPlatform(&linuxPlatform);
    int code = 1;
    try {
        ConfiguredPort configured = configuredComPort();
        if (!configured.problem.empty()) std::fprintf(stderr, "korvel: %s\n", configured.problem.c_str());
        code = reportComPorts(configured.port, configured.from, probe, realProbeClock(), stdout);
    } catch (const RuntimeError& e) {
        std::fprintf(stderr, "korvel: Error #%d\n", e.number);
    }
    // Says if a probed port's DTR could not be lowered.
    linuxPlatform.shutdown();
    return code;
}
const char* environmentValue(const char* name) { return std::getenv(name); }

// korvel.conf is read, and its warnings said, before any screen or port:
// a file that cannot be used ends the run here, with its one line.
bool loadSettings() {
    try {
        LoadedConf loaded = loadKorvelConf(environmentValue);
        for (const ConfProblem& warning : loaded.warnings) std::fprintf(stderr, "%s\n", warning.message.c_str());
        installConf(loaded);
        return true;
    } catch (const ConfProblem& e) {
        std::fprintf(stderr, "%s\n", e.message.c_str());
        return false;
    }
}

// --settings: every setting, its value and where it came from.
int settingsMain(int argc) {
    if (argc > 2) {
        std::fprintf(stderr, "korvel: --settings takes no further words\n");
        return 2;
    }
    std::string report = settingsReport(installedConf());
    bool written = std::fputs(report.c_str(), stdout) >= 0;
    if (std::fflush(stdout) == 0 && written) return 0;
    std::perror("korvel: standard output");
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && isLinuxOption(argv[1])) return printLinuxOption(argv[1]);
    if (!loadSettings()) return 1;
    if (argc > 1 && std::string(argv[1]) == "--settings") return settingsMain(argc);
    if (argc > 1 && isPortsOption(argv[1])) return portsMain(argc, argv);
    // The DOS command tail: the words after the program name.
    std::string tail;
    for (int i = 1; i < argc; ++i) tail += (i > 1 ? " " : "") + std::string(argv[i]);
    LinuxPlatform linuxPlatform;
    installPlatform(&linuxPlatform);
    int code = EXIT_RUNTIME_ERROR;
    try {
        code = programMain(tail);
    } catch (const RuntimeError& error) {
        // An error while the handler itself ran: the run time's own report.
        std::fprintf(stderr, "Error #%d during error handling\n", error.number);
    }
    dos::comClose();
    linuxPlatform.shutdown();
    return code;
}
