// The way out on a signal: SIGINT, SIGTERM, SIGHUP, SIGQUIT and the fatal
// signals put the terminal back and close the COM port, then end the
// process as the signal would have (or pass it on to an earlier handler).
#pragma once

#include <csignal>

// Must be async-signal-safe; called at most once.
using EmergencyRestore = void (*)();
void installEmergencyHandlers(EmergencyRestore restore);

// Set by SIGWINCH; the terminal looks at its size again at the next flush.
extern volatile sig_atomic_t terminalResized;
