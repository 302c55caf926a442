// korvel: the program on the real Linux platform.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/port_survey.h"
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
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && isPortsOption(argv[1])) return portsMain(argc, argv);
    ProgramArguments arguments = readProgramArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!arguments.problem.empty()) {
        std::fprintf(stderr, "korvel: %s\n\n%s", arguments.problem.c_str(), usageText().c_str());
        return 2;
    }
    if (!arguments.linuxOption.empty()) return printLinuxOption(arguments.linuxOption);
    LinuxPlatform linuxPlatform;
    linuxPlatform.setHeadless(arguments.headless);
    installPlatform(&linuxPlatform);
    int code = EXIT_RUNTIME_ERROR;
    try {
        code = programMain(arguments.tail);
    } catch (const RuntimeError& error) {
        // An error while the handler itself ran: the run time's own report.
        std::fprintf(stderr, "Error #%d during error handling\n", error.number);
    }
    dos::comClose();
    linuxPlatform.shutdown();
    return code;
}
