// The program-wide error handler and the exit codes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/runtime_error.h"

constexpr int EXIT_OK = 0;
constexpr int EXIT_RUNTIME_ERROR = 1;  // below every abort code a batch file tests for

// "Error #" + number + blanks up to the next multiple of 14 columns +
// " at Compiler Address " + location.
std::string errorReportLine(int number, uint32_t location);

// Runs the whole program under the handler and returns its exit code. A
// missing COM port that reaches the handler (no operation took it back)
// shows its banner, waits for a key and ends the program.
int runUnderErrorHandler(const std::function<void()>& program);
