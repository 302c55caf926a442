// Scenario files: what a simulated run starts from and what happens in it.
// The line's directives and events are read by line/line_script; the rest
// (the command tail, the files, the mouse, the keys, clicks and dumps) here.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "line/line_script.h"
#include "line/sim_date_time.h"
#include "platform/settings/korvel_conf.h"

struct ScenarioFile {
    std::string name;  // inside the working directory: no drive, no root, no ".."
    std::optional<SimDateTime> written;
    std::vector<std::string> lines;
    std::string lineEnd = "\r\n";  // after every line
    int line = 0;                  // where the `file` directive stands
};

struct Scenario {
    SimDateTime start;
    std::string args;
    KorvelConf conf;  // the machine's settings: `settings` and `on-call`
    std::vector<ScenarioFile> files;
    // Files written while the program runs (`at TIME file`), each with its
    // time: microseconds after the start.
    std::vector<std::pair<long long, ScenarioFile>> laterFiles;
    bool mouse = false;
    bool firstRun = false;
    bool finalScreen = false;  // dump the screen when the program has ended
    long long until = 24LL * 3600 * 1000000;
    LineScript line;                    // the simulated telephone line and modem
    std::vector<ScenarioEvent> events;  // key, click, move, show, screen, attrs
};

// startAt, when given, stands for the start: every `start` directive is
// then ignored.
Scenario parseScenario(const std::string& text, const SimDateTime* startAt = nullptr);
Scenario loadScenario(const std::string& path, const SimDateTime* startAt = nullptr);

// The keys of a `key` event: code and transcript name of each.
std::vector<std::pair<int, std::string>> parseKeys(const std::vector<std::string>& words, int line);
