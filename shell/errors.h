// The program-wide error handler and the exit codes.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime_error.h"

// The operation holding the modem channel: "monitor", "ring.config" or
// "configure". Decides where a missing COM port sends the program.
extern std::string& ErrorContext;

constexpr int EXIT_OK = 0;
constexpr int EXIT_RUNTIME_ERROR = 1;  // below every abort code a batch file tests for
constexpr int EXIT_ABORT_TIME = 255;

// "Error #" + number + blanks up to the next multiple of 14 columns +
// " at Compiler Address " + location.
std::string errorReportLine(int number, uint32_t location);

// Runs the whole program under the handler and returns its exit code.
int runUnderErrorHandler(const std::function<void()>& program);

// Where an operation named `context` can go on after a missing COM port:
// for device unavailable while ErrorContext is that context, closes the
// channel, shows the port-not-found banner, waits for a key and returns; any
// other error goes on to the program-wide handler. For "monitor" when the
// monitoring was begun by /G:M, the banner also watches the port, and when
// it is back before a key, directMonitoring is set again for the main menu.

void continueAfterError(const RuntimeError& error, const std::string& context);

// Carries out a step again after a device I/O error (57), a few times within
// about half a second. An error that persists is raised as `persistAs`.
void retryDeviceIo(const std::function<void()>& step, int persistAs = ERR_DEVICE_IO);
