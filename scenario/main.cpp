// korvel-sim: runs the program on the simulated platform from a scenario
// file, or runs a week of a configuration as a dry run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "scenario/runner.h"
#include "scenario/scratch_cleanup.h"
#include "scenario/week.h"
#include "shell/linux_options.h"

namespace {
constexpr const char* USAGE =
    "usage: korvel-sim [--dir DIR] [--keep] SCENARIO\n"
    "       korvel-sim --week CONFIG [--from YYYY-MM-DD]\n"
    "       korvel-sim --help | --version\n";

int usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "korvel-sim: " << problem << "\n";
    std::cerr << USAGE;
    return 2;
}

// The run's own directory when no --dir is given: removed when the run
// ends, unless it is to be kept.
struct RunDirectory {
    std::string path;
    bool keep = true;
    ~RunDirectory() {
        if (keep)
            removeOnSignal("");
        else
            removeScratchDirectory(path);
    }
};
}  // namespace

int main(int argc, char** argv) {
    installScratchCleanup();
    std::string dir, path, week, from;
    bool dirGiven = false, weekGiven = false, fromGiven = false, keep = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--dir" || a == "--week" || a == "--from") {
            if (i + 1 >= argc || argv[i + 1][0] == '\0') return usage(a + " wants a value");
            std::string value = argv[++i];
            if (a == "--dir")
                dir = value, dirGiven = true;
            else if (a == "--week")
                week = value, weekGiven = true;
            else
                from = value, fromGiven = true;
        } else if (a == "--keep") {
            keep = true;
        } else if (a == "--help" || a == "-h") {
            std::cout << USAGE;
            return 0;
        } else if (a == "--version") {
            // A version that could not be written is an error, not a success.
            std::cout << versionBanner("korvel-sim") << std::flush;
            return std::cout ? 0 : 1;
        } else if (path.empty() && !a.empty() && a[0] != '-') {
            path = a;
        } else {
            return usage("unexpected argument \"" + a + "\"");
        }
    }
    if (weekGiven) {
        if (!path.empty() || dirGiven || keep) return usage("--week takes no scenario, no --dir and no --keep");
        SimDateTime start = localToday();
        if (fromGiven && !parseWeekStart(from, start)) return usage("bad date \"" + from + "\" (want YYYY-MM-DD)");
        // Caught here, so that the dry run's scratch directory goes on this way out too.
        try {
            return runWeek(week, start, std::cout, std::cerr);
        } catch (const std::exception& e) {
            std::cerr << "korvel-sim: " << week << ": " << e.what() << "\n";
            return 2;
        }
    }
    if (fromGiven) return usage("--from goes with --week");
    if (path.empty()) return usage("no scenario file given");
    try {
        Scenario scenario = loadScenario(path);
        RunDirectory own;
        if (!dirGiven) {
            const char* tmp = std::getenv("TMPDIR");
            std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvel-sim-XXXXXX";
            dir = own.path = makeScratchDirectory(pattern);
            if (dir.empty()) {
                std::perror("korvel-sim: temporary directory");
                return 2;
            }
            own.keep = keep;
            if (keep) removeOnSignal("");  // kept on every way out
        }
        runScenario(scenario, dir, std::cout);
    } catch (const ScenarioError& e) {
        std::cerr << "korvel-sim: " << path << ": " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        // Any other failure ends the run with its directory removed as well.
        std::cerr << "korvel-sim: " << path << ": " << e.what() << "\n";
        return 2;
    }
    return 0;
}
