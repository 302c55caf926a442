#include "shell/errors.h"

#include "monitor/forwarding.h"
#include "platform/dos.h"
#include "setup/lost_port.h"
#include "text/numbers.h"
#include "ui/screen.h"

std::string errorReportLine(int number, uint32_t location) {
    std::string s = "Error #" + integerText(number);
    // Blanks up to the next multiple of 14 columns: the location starts in
    // a column of its own whatever the number's width.
    size_t zone = (s.size() + 13) / 14 * 14;
    s.append(zone - s.size(), ' ');
    return s + " at Compiler Address " + integerText(location);
}

namespace {
[[noreturn]] void endAfterError(const RuntimeError& error) {
    dos::closeAllFiles();
    restoreDosScreen();
    dos::errorWrite(errorReportLine(error.number, error.location) + "\n");
    dos::exitProgram(EXIT_RUNTIME_ERROR);
}
}  // namespace

int runUnderErrorHandler(const std::function<void()>& program) {
    try {
        try {
            program();
        } catch (const RuntimeError& error) {
            if (error.number == ERR_DEVICE_UNAVAILABLE) {
                // No operation to go back to: close up and end.
                showLostPort(error.port);
                dos::closeAllFiles();
                dos::exitProgram(EXIT_RUNTIME_ERROR);
            }
            endAfterError(error);
        }
    } catch (const ProgramExit& exit) {
        // Every way out passes here, after its own screen restore and report.
        warnIfForwardingLeftOn();
        return exit.code;
    }
    warnIfForwardingLeftOn();
    return EXIT_OK;
}
