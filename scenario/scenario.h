// Scenario files: what a simulated run starts from and what happens in it.
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/sim_platform.h"

struct ScenarioError : std::runtime_error {
    int line;
    ScenarioError(int line, const std::string& message);
};

struct ScenarioFile {
    std::string name;
    std::optional<SimDateTime> written;
    std::vector<std::string> lines;
};

struct ScenarioEvent {
    long long at;                    // microseconds after the start
    std::string kind;                // key, click, move, screen, attrs, call, bursts, dialtone
    std::vector<std::string> words;  // the event's arguments
    int line;                        // where it stands in the scenario file
};

struct Scenario {
    SimDateTime start;
    std::string args;
    std::vector<ScenarioFile> files;
    bool mouse = false;
    bool firstRun = false;
    bool finalScreen = false;  // dump the screen when the program has ended
    long long until = 24LL * 3600 * 1000000;
    // The simulated telephone line and modem.
    std::map<int, bool> modems;  // COM port -> silent; none given: COM1, answering
    bool modemsGiven = false;    // a `modem` directive was there
    std::map<int, double> modemLateness;  // COM port -> seconds its replies come late
    std::vector<int> ports;      // ports that exist with nothing on them
    std::map<std::string, std::vector<double>> cadences;
    std::vector<std::string> busyNumbers;
    std::vector<ScenarioEvent> events;
};

// startAt, when given, stands for the start: every `start` directive is
// then ignored (the simulated line in real time counts from the present).
Scenario parseScenario(const std::string& text, const SimDateTime* startAt = nullptr);
Scenario loadScenario(const std::string& path, const SimDateTime* startAt = nullptr);

// The keys of a `key` event: code and transcript name of each.
std::vector<std::pair<int, std::string>> parseKeys(const std::vector<std::string>& words, int line);
// Splits an event line into words, keeping a double-quoted text as one word (with its quotes).
std::vector<std::string> splitWords(const std::string& text, int line);
