#include "shell/errors.h"

#include "clock/clock.h"
#include "config/configfile.h"
#include "modem/channel.h"
#include "monitor/forwarding.h"
#include "platform/dos.h"
#include "shell/startup.h"


std::string errorReportLine(int number, uint32_t location) {
    std::string s = "Error #" + integerText(number);
    // Blanks up to the next multiple of 14 columns: the location starts in
    // a column of its own whatever the number's width.
    size_t zone = (s.size() + 13) / 14 * 14;
    s.append(zone - s.size(), ' ');
    return s + " at Compiler Address " + integerText(location);
}

namespace {
constexpr int DEVICE_IO_TRIES = 5;
constexpr double DEVICE_IO_PAUSE = 0.1;  // seconds between tries

[[noreturn]] void endAfterError(const RuntimeError& error) {
    dos::closeAllFiles();
    restoreDosScreen();
    dos::errorWrite(errorReportLine(error.number, error.location) + "\n");
    dos::exitProgram(EXIT_RUNTIME_ERROR);
}

// The port is let go before the banner, which may wait for hours: its lock
// is released for any other program, and a USB modem plugged back in is not
// kept off its old device name by a descriptor still open on the gone one.
bool portNotFound(int port, bool watchPort) {
    CloseModemPort();
    return PortNotFoundBanner(port, watchPort);
}
}  // namespace

void continueAfterError(const RuntimeError& error, const std::string& context) {
    if (error.number == ERR_DEVICE_UNAVAILABLE && ErrorContext == context) {
        // Monitoring begun by /G:M has nobody at the keyboard: it waits for
        // the port too, and when the port is back the main menu's next pass
        // begins monitoring again as /G:M does.
        bool watch = context == "monitor" && startupOptions.unattendedMonitoring && error.port > 0;
        if (portNotFound(error.port, watch)) startupOptions.directMonitoring = true;
        return;
    }
    throw error;
}

int runUnderErrorHandler(const std::function<void()>& program) {
    try {
        try {
            program();
        } catch (const RuntimeError& error) {
            if (error.number == ERR_DEVICE_UNAVAILABLE) {
                // No operation to go back to: close up and end.
                portNotFound(error.port, false);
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

void retryDeviceIo(const std::function<void()>& step, int persistAs) {
    for (int attempt = 1;; ++attempt) {
        try {
            step();
            return;
        } catch (const RuntimeError& error) {
            if (error.number != ERR_DEVICE_IO) throw;
            if (attempt >= DEVICE_IO_TRIES) throw RuntimeError(persistAs, error.location, error.port);
        }
        TickDelay(DEVICE_IO_PAUSE);
    }
}
