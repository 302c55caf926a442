// Run-time errors and program exit, as the DOS run time raises them.
// Every failing file, serial or screen operation throws a RuntimeError with
// the conventional error number; the one handler in shell/errors decides
// what happens next.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/source_place.h"

// Conventional run-time error numbers.
enum ErrorNumber : int {
    ERR_ILLEGAL_FUNCTION = 5,
    ERR_OUT_OF_MEMORY = 7,
    ERR_SUBSCRIPT_OUT_OF_RANGE = 9,
    ERR_LINE_BUFFER_OVERFLOW = 23,
    ERR_BAD_FILE_NUMBER = 52,
    ERR_FILE_NOT_FOUND = 53,
    ERR_BAD_FILE_MODE = 54,
    ERR_FILE_ALREADY_OPEN = 55,
    ERR_DEVICE_IO = 57,
    ERR_FILE_EXISTS = 58,
    ERR_DISK_FULL = 61,
    ERR_INPUT_PAST_END = 62,
    ERR_BAD_FILE_NAME = 64,
    ERR_TOO_MANY_FILES = 67,
    ERR_DEVICE_UNAVAILABLE = 68,
    ERR_PERMISSION_DENIED = 70,
    ERR_PATH_FILE_ACCESS = 75,
    ERR_PATH_NOT_FOUND = 76,
};

struct RuntimeError : std::runtime_error {
    int number;
    uint32_t location;  // identifies the raising place; only ever shown
    int port = 0;       // for device-unavailable on a COM port: the port that failed
    RuntimeError(int number, uint32_t location, int port = 0);
};

// The location number of a place in the source: four digits from the file
// name, then four of the line, so the same place always gives the same number.
uint32_t errorLocation(const SourcePlace& where);

[[noreturn]] void raiseError(int number, const SourcePlace& where = SourcePlace::here());
[[noreturn]] void raisePortError(int number, int port, const SourcePlace& where = SourcePlace::here());

// Ends the program with an exit code. It unwinds to the program's entry, so
// that every exit path closes the COM port and restores the terminal, and so
// that a simulated run ends without ending the process around it.
struct ProgramExit {
    int code;
};
