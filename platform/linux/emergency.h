// The signal layer. Every signal whose default action ends the process
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, the faults, SIGUSR1, SIGALRM, SIGXCPU,
// SIGXFSZ, the real-time ones but the ring waiter's wake-up, ...) puts the
// terminal back, writes the note prepared for it, closes the COM port and
// writes the platform's report,
// then ends the process as the signal would have (or passes it on to an
// earlier handler). SIGPIPE is ignored, so that a write to a closed pipe
// fails where it is made. SIGTSTP from outside puts the terminal back before
// the process stops; after SIGCONT the screen is drawn again.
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
// Puts back the handlers that were there before, on each signal that still
// has the layer's own: one that another part of the program took since
// keeps its new handler.
void removeEmergencyHandlers();

// What is written on standard error, after the terminal is put back,
// should a signal end the program: prepared now, because nothing can be
// built then. "" for nothing.
void setEmergencyNote(const std::string& text);
// The same for the platform's own lines (why a port could not be had),
// written after the COM port is closed, as the normal end writes them.
void setEmergencyReport(const std::string& text);

// Set by SIGWINCH; the terminal looks at its size again at the next flush.
extern volatile sig_atomic_t terminalResized;
// Set by SIGCONT; the terminal takes the screen back and redraws it at the next flush.
extern volatile sig_atomic_t terminalResumed;
