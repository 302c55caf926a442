// korvel-sim: runs the program on the simulated platform from a scenario
// file, or runs a week of a configuration as a dry run.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "scenario/runner.h"
#include "scenario/week.h"
#include "shell/linux_options.h"

namespace {
constexpr const char* USAGE =
    "usage: korvel-sim [--dir DIR] SCENARIO\n"
    "       korvel-sim --week CONFIG [--from YYYY-MM-DD]\n"
    "       korvel-sim --help | --version\n";

int usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "korvel-sim: " << problem << "\n";
    std::cerr << USAGE;
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string dir, path, week, from;
    bool weekGiven = false, fromGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--dir" && hasValue) dir = argv[++i];
        else if (a == "--week" && hasValue) week = argv[++i], weekGiven = true;
        else if (a == "--from" && hasValue) from = argv[++i], fromGiven = true;
        else if (a == "--help" || a == "-h") {
            std::cout << USAGE;
            return 0;
        } else if (a == "--version") {
            // A version that could not be written is an error, not a success.
            std::cout << versionBanner("korvel-sim") << std::flush;
            return std::cout ? 0 : 1;
        } else if (path.empty() && (a.empty() || a[0] != '-')) path = a;
        else return usage("unexpected argument \"" + a + "\"");
    }
    if (weekGiven) {
        if (!path.empty() || !dir.empty()) return usage("--week takes no scenario and no --dir");
        SimDateTime start = localToday();
        if (fromGiven && !parseWeekStart(from, start)) return usage("bad date \"" + from + "\" (want YYYY-MM-DD)");
        return runWeek(week, start, std::cout, std::cerr);
    }
    if (fromGiven) return usage("--from goes with --week");
    if (path.empty()) return usage("");
    Scenario scenario;
    try {
        scenario = loadScenario(path);
    } catch (const ScenarioError& e) {
        std::cerr << "korvel-sim: " << path << ": " << e.what() << "\n";
        return 2;
    }
    if (dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvel-sim-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("korvel-sim: temporary directory");
            return 2;
        }
        dir = pattern;
    }
    runScenario(scenario, dir, std::cout);
    return 0;
}
