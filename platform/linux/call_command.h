// The machine's call command, KORVEL_ON_CALL: a program started for each
// call, in the background, with the call's details in its environment.
//
// It is run as a program (looked up in PATH when the name has no slash),
// never through a shell, so nothing of a call can become a command. It gets
// no terminal: standard input, output and error are /dev/null, it leads a
// session of its own (the terminal's Ctrl+C and Ctrl+Z never reach it), its
// signals are at their defaults and unblocked, and none of the program's
// other descriptors (the serial port, the terminal, the log) is passed on.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/dos.h"

class CallCommand {
public:
    // An empty command runs nothing. setBy names where the command was set,
    // for the report of a failed start.
    explicit CallCommand(std::string command = "", std::string setBy = "KORVEL_ON_CALL");

    // Starts the command and returns at once. A command that cannot be
    // started is noted for failureReport and otherwise changes nothing.
    void run(const dos::CallVariables& variables);
    // Collects every started command that has ended; never waits.
    void reap();
    // The commands started and not yet collected.
    const std::vector<pid_t>& running() const { return running_; }
    // "korvel: ...\n" when a start failed, for the end of the program; "" otherwise.
    std::string failureReport() const;

private:
    std::string command_;
    std::string setBy_;
    std::vector<pid_t> running_;
    int failures_ = 0;
    int lastError_ = 0;
};

// The command the settings name (korvel.conf's [call-command] or
// KORVEL_ON_CALL, which wins); "" for none.
std::string configuredCallCommand();
// Where that command was set: "KORVEL_ON_CALL" or "FILE:LINE".
std::string callCommandSetBy();
