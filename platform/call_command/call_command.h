// The machine's call command, KORVEL_ON_CALL: a program started for each
// call, in the background, with the call's details in its environment. It
// is an outlet of the feed: each call that has ended starts it once.
//
// It is run as a program (looked up in PATH when the name has no slash),
// never through a shell, so nothing of a call can become a command. It gets
// no terminal: standard input, output and error are /dev/null, it leads a
// session of its own (the terminal's Ctrl+C and Ctrl+Z never reach it), its
// signals are at their defaults and unblocked, and none of the program's
// other descriptors (the serial port, the terminal, the log) is passed on.
// Starting it takes no thread: it is started and left to run, and collected
// by its own process id between the program's polls.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/feed/outlet.h"

class CallCommand : public Outlet {
public:
    // At most this many of its runs go on at once: a command that never
    // ends must not make the program keep a record for every call.
    static constexpr size_t RUNNING_LIMIT = 16;

    // An empty command runs nothing. setBy names where the command was set,
    // for the lines that name the command.
    explicit CallCommand(std::string command = "", std::string setBy = "KORVEL_ON_CALL");

    // Starts the command and returns at once. A command that cannot be
    // started is said at the next tend, with the system's reason, and noted
    // for the end report; it changes nothing else.
    // While RUNNING_LIMIT runs have not ended, the call's command is not
    // started; the first time, a notice is due.
    void run(const dos::CallVariables& variables);
    // Collects every started command that has ended; never waits.
    void reap();
    // The commands started and not yet collected, in the order started.
    std::vector<pid_t> running() const;
    // What there is to say now: that the command could not be started
    // (once for the calls since the last look), and once in the run that a
    // call's command was not started for the runs still going.
    std::vector<std::string> takeNotices();

    // The outlet: each call that has ended starts the command.
    void take(const FeedEvent& event) override;
    std::vector<std::string> tend() override;
    void beginFinish() override { reap(); }
    // Commands that could not be started, calls whose command was not
    // started, and the runs still going at the end (left to run), each
    // named by its process id and its call's time; "" when all went well.
    std::string endReport() const override;

private:
    struct Run {
        pid_t pid;
        std::string callTime;
    };
    std::string named() const;

    std::string command_;
    std::string setBy_;
    std::vector<Run> running_;
    int failures_ = 0;
    int lastError_ = 0;
    int notStarted_ = 0;  // calls whose command was not started: too many still ran
    bool noticeDue_ = false;
    bool failureToSay_ = false;  // it could not be started since the last look
};

// The command the settings name (korvel.conf's [call-command] or
// KORVEL_ON_CALL, which wins); "" for none.
std::string configuredCallCommand();
// Where that command was set: "KORVEL_ON_CALL" or "FILE:LINE".
std::string callCommandSetBy();
// The outlet of the real machine: the configured command; nullptr for none.
std::shared_ptr<Outlet> callCommandOutlet();
