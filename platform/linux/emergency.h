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

// From now on, until the handlers are removed, the first signal that asks
// the run to end (SIGTERM, SIGHUP, SIGINT) is only noted and makes
// endRequestFd() readable, so that the program's waits see it and the run
// ends by its usual way out, with its usual report; a second such signal,
// or a way out that has not ended the process `graceSeconds` after the
// first, ends it at once as above. Before, such a signal ends it at once.
void endInOrderOnSignal(double graceSeconds);
// Longer than the way out takes: the broker's moment for its last messages
// and the closing of the port.
constexpr double ORDERLY_END_GRACE_SECONDS = 5;
// The signal that asked the run to end, 0 while none has.
int endRequested();
// Readable once a signal has asked the run to end; -1 while the end is not
// made in order.
int endRequestFd();
// Once the way out has done its work: ends the process as the signal that
// asked for the end would have (the exit status tells of it). Returns only
// when no signal asked.
void endAsSignalled();

// Set by SIGWINCH; the terminal looks at its size again at the next flush.
extern volatile sig_atomic_t terminalResized;
// Set by SIGCONT; the terminal takes the screen back and redraws it at the next flush.
extern volatile sig_atomic_t terminalResumed;
