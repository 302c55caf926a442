// korvel: the program on the real Linux platform.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "modem/line_check.h"
#include "platform/dos.h"
#include "platform/history/calls_option.h"
#include "platform/linux/com_mapping.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/modem_probe.h"
#include "platform/linux/port_survey.h"
#include "platform/linux/service_manager.h"
#include "platform/settings/korvel_conf.h"
#include "platform/settings/settings_checks.h"
#include "shell/errors.h"
#include "shell/linux_options.h"
#include "shell/listen_option.h"
#include "shell/lists_option.h"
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
// a file that cannot be used ends the run here, with its one line. Each
// carries its priority where the error output is the journal.
bool loadSettings() {
    ServiceManager service;
    try {
        LoadedConf loaded = loadKorvelConf(environmentValue);
        for (const ConfProblem& warning : loaded.warnings)
            std::fputs(service.errorLine(dos::NoticeLevel::WARNING, warning.message).c_str(), stderr);
        installConf(loaded);
        return true;
    } catch (const ConfProblem& e) {
        std::fputs(service.errorLine(dos::NoticeLevel::ERROR, e.message).c_str(), stderr);
        return false;
    }
}

// --settings: every setting, its value and where it came from; then what
// the machine shows to be wrong with them, each a warning with its fix.
int settingsMain(int argc) {
    if (argc > 2) {
        std::fprintf(stderr, "korvel: --settings takes no further words\n");
        return 2;
    }
    std::string report = settingsReport(installedConf());
    bool written = std::fputs(report.c_str(), stdout) >= 0;
    for (const std::string& warning : settingsWarnings(installedConf(), environmentValue))
        std::fprintf(stderr, "%s\n", warning.c_str());
    if (std::fflush(stdout) == 0 && written) return 0;
    std::perror("korvel: standard output");
    return 1;
}

// --calls: the history's calls, or --calls --import: call logs read into it.
// Neither the terminal nor a port is touched, and korvel may be running.
int callsMain(int argc, char** argv) {
    CallsRequest request;
    std::string error;
    if (!parseCallsWords(std::vector<std::string>(argv + 2, argv + argc), request, error)) {
        std::fprintf(stderr, "korvel: %s\n", error.c_str());
        return 2;
    }
    return runCalls(request, korvelConf().history.database, stdout, stderr);
}

// The device text of the check's first line: "/dev/ttyACM0", "sim:FILE".
std::string deviceText(int port) {
    ComTarget target = comTarget(port);
    if (target.kind == ComTarget::SIM) return "sim:" + target.path;
    if (target.kind == ComTarget::DEVICE) return target.path;
    return "no device";
}

// The line check on the configured port, opened as the program opens it.
// Like --ports it never touches the terminal; the platform's signal layer
// hangs up and unlocks the port should a signal end the process.
int listenMain(int argc, char** argv) {
    int seconds = LINE_CHECK_DEFAULT;
    std::string error;
    if (!parseListenWords(std::vector<std::string>(argv + 2, argv + argc), seconds, error)) {
        std::fprintf(stderr, "korvel: %s\n", error.c_str());
        return 2;
    }
    LinuxPlatform linuxPlatform;
    installPlatform(&linuxPlatform);
    int code = 1;
    auto print = [](const std::string& line) {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    };
    try {
        ConfiguredPort configured = configuredComPort();
        if (!configured.problem.empty()) std::fprintf(stderr, "korvel: %s\n", configured.problem.c_str());
        int port = configured.port;
        print("korvel --listen: COM" + std::to_string(port) + " (" + configured.from + "), " + deviceText(port));
        std::string reason;
        std::unique_ptr<ComPort> com = openComPortAsProgram(port, reason);
        if (!com) {
            std::fprintf(stderr, "korvel: COM%d cannot be opened: %s\n", port, reason.c_str());
        } else {
            ProbeClock clock = realProbeClock();
            LineCheckPort checkPort{[&com](const std::string& bytes) { com->write(bytes); },
                                    [&com] { return com->read(); },
                                    [&com] {
                                        int status = com->modemStatus();
                                        if (!com->reportsModemStatus()) return -1;
                                        return (status & dos::MODEM_RI) ? 1 : 0;
                                    },
                                    clock.now, clock.waitAtMost};
            // A caller-ID or cadence-report command that korvel.conf sets is
            // tried alone; the default one is not taken for a choice.
            const LoadedConf& settings = installedConf();
            auto chosen = [&settings](const char* key, const std::string& value) {
                return settings.origin("line", key).kind == SettingOrigin::DEFAULT ? std::string() : value;
            };
            const dos::LineSettings& lineSettings = settings.conf.machine.line;
            LineCheckCommands commands =
                lineCheckCommandsFor(chosen("caller-id-command", lineSettings.callerIdCommand),
                                     chosen("cadence-report-command", lineSettings.cadenceReportCommand));
            LineCheckOutcome outcome;
            try {
                outcome = runLineCheck(checkPort, commands, seconds, lineSettings.ringingEndsAfter, print);
            } catch (const RuntimeError& e) {
                std::fprintf(
                    stderr, "korvel: COM%d failed: %s\n", port,
                    e.number == ERR_DEVICE_IO ? "input/output error" : ("error " + std::to_string(e.number)).c_str());
            }
            com->close();
            for (const auto& line : outcome.verdict) print("verdict: " + line);
            if (!outcome.settings.empty()) {
                print("for korvel.conf:");
                for (const auto& line : outcome.settings) print("  " + line);
            } else if (outcome.callHeard) {
                print("for korvel.conf: nothing, every default suits this line");
            }
            code = lineCheckExitCode(outcome);
        }
    } catch (const RuntimeError& e) {
        std::fprintf(stderr, "korvel: Error #%d\n", e.number);
    }
    linuxPlatform.shutdown();
    return code;
}
// --block, --allow, --unlist, --lists: the screening lists, through the
// platform's file services; the terminal is never touched.
int listsMain(int argc, char** argv) {
    ListsCommand command;
    std::string error;
    if (!parseListsWords(argv[1], std::vector<std::string>(argv + 2, argv + argc), command, error)) {
        std::fprintf(stderr, "korvel: %s\n", error.c_str());
        return 2;
    }
    LinuxPlatform linuxPlatform;
    installPlatform(&linuxPlatform);
    ListsOutcome outcome;
    try {
        outcome = runListsCommand(command);
    } catch (const RuntimeError& e) {
        outcome.err.push_back("Error #" + std::to_string(e.number));
        outcome.code = 1;
    }
    linuxPlatform.shutdown();
    bool written = true;
    for (const std::string& line : outcome.out) written = std::fputs((line + "\n").c_str(), stdout) >= 0 && written;
    for (const std::string& line : outcome.err) std::fprintf(stderr, "korvel: %s\n", line.c_str());
    if (std::fflush(stdout) == 0 && written) return outcome.code;
    std::perror("korvel: standard output");
    return 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && isLinuxOption(argv[1])) return printLinuxOption(argv[1]);
    if (!loadSettings()) return 1;
    if (argc > 1 && std::string(argv[1]) == "--settings") return settingsMain(argc);
    if (argc > 1 && isPortsOption(argv[1])) return portsMain(argc, argv);
    if (argc > 1 && isListenOption(argv[1])) return listenMain(argc, argv);
    if (argc > 1 && isListsOption(argv[1])) return listsMain(argc, argv);
    if (argc > 1 && isCallsOption(argv[1])) return callsMain(argc, argv);
    ProgramArguments arguments = readProgramArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!arguments.problem.empty()) {
        std::fprintf(stderr, "korvel: %s\n\n%s", arguments.problem.c_str(), usageText().c_str());
        return 2;
    }
    if (!arguments.linuxOption.empty()) return printLinuxOption(arguments.linuxOption);
    // korvel.conf's [service] headless does what --headless does.
    bool headless = arguments.headless || korvelConf().machine.service.headless;
    LinuxPlatform linuxPlatform;
    linuxPlatform.setHeadless(headless);
    installPlatform(&linuxPlatform);
    int code = EXIT_RUNTIME_ERROR;
    try {
        code = programMain(headless ? headlessTail(arguments.tail) : arguments.tail);
    } catch (const RuntimeError& error) {
        // An error while the handler itself ran: the run time's own report.
        std::fprintf(stderr, "Error #%d during error handling\n", error.number);
    }
    dos::comClose();
    linuxPlatform.shutdown();
    return code;
}
