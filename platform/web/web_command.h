// The programs the page runs for what the running program cannot be asked
// on another thread: korvel's own --calls, --lists, --block, --allow and
// --unlist, and the dry run of korvel-sim --week. Each is started with no
// shell, its output read to a bound, and ended when it runs past its time;
// nothing here is ever waited on by the program's thread.
#pragma once

#include <string>
#include <vector>

struct CommandResult {
    bool started = false;  // false: it could not be started (`output` says why)
    bool timedOut = false;
    bool cut = false;    // its output went past the bound and was cut there
    int exitCode = -1;   // -1 when it ended on a signal or was never started
    std::string output;  // standard output
    std::string errors;  // standard error
};

struct CommandLimits {
    double seconds = 10;
    size_t outputBytes = 4u << 20;
};

// Runs `program` with `arguments` (argv[1]...), the environment of this
// process with `environment` ("NAME=value") put over it, in the current
// directory.
CommandResult runCommand(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const CommandLimits& limits);

// This process's own program file, and the one named `name` beside it.
std::string ownProgram();
std::string programBeside(const std::string& name);
