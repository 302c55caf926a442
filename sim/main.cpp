// korvel-sim: runs the program on the simulated platform from a scenario file.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "sim/runner.h"

int main(int argc, char** argv) {
    std::string dir, path;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--help" || a == "-h") {
            std::cout << "usage: korvel-sim [--dir DIR] SCENARIO\n";
            return 0;
        } else if (path.empty()) path = a;
        else {
            std::cerr << "korvel-sim: unexpected argument \"" << a << "\"\n";
            return 2;
        }
    }
    if (path.empty()) {
        std::cerr << "usage: korvel-sim [--dir DIR] SCENARIO\n";
        return 2;
    }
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
