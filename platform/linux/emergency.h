// The signal layer. SIGINT, SIGTERM, SIGHUP, SIGQUIT and the fatal signals
// put the terminal back, write the note prepared for them and close the COM
// port, then end the process as the signal would have (or pass it on to an
// earlier handler). SIGTSTP from outside puts the terminal back before the
// process stops; after SIGCONT the screen is drawn again.
#pragma once

#include <csignal>
#include <string>

struct EmergencyHooks {
    void (*restore)() = nullptr;  // at the way out; async-signal-safe, called at most once
    void (*leave)() = nullptr;    // before a stop: the shell's screen and modes back; async-signal-safe
};

// Installs the handlers; once in a process, until they are removed (a
// second call only takes the new hooks).
void installEmergencyHandlers(const EmergencyHooks& hooks);
// Puts back the handlers that were there before.
void removeEmergencyHandlers();

// What is written on standard error, after the terminal is put back,
// should a signal end the program: prepared now, because nothing can be
// built then. "" for nothing.
void setEmergencyNote(const std::string& text);

// Set by SIGWINCH; the terminal looks at its size again at the next flush.
extern volatile sig_atomic_t terminalResized;
// Set by SIGCONT; the terminal takes the screen back and redraws it at the next flush.
extern volatile sig_atomic_t terminalResumed;
