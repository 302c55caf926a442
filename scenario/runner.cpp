#include "scenario/runner.h"

#include <sys/stat.h>
#include <utime.h>

#include <fstream>

#include "platform/dos.h"
#include "platform/sim/virtual_line_clock.h"
#include "line/sim_comports.h"
#include "platform/sim/sim_platform.h"
#include "shell/startup.h"
#include "line/line_script.h"

namespace {

void makeDirectories(const std::string& dir) {
    for (size_t at = 1; at <= dir.size(); ++at)
        if (at == dir.size() || dir[at] == '/') ::mkdir(dir.substr(0, at).c_str(), 0755);
}

void writeScenarioFile(const std::string& dir, const ScenarioFile& f, const SimDateTime& start) {
    std::string path = dir + "/" + f.name;
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const auto& line : f.lines) out << line << "\r\n";
    }
    const SimDateTime& t = f.written ? *f.written : start;
    // Virtual local time goes into the host's UTC fields (see SimPlatform).
    time_t when = static_cast<time_t>(daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second);
    utimbuf times{when, when};
    ::utime(path.c_str(), &times);
}


std::string dateTimeText(const SimDateTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

// SHOW NAME, then each line of the file after "> ", or SHOW NAME missing.
void showFile(SimPlatform& sim, const std::string& name) {
    std::ifstream in(sim.files().resolve(name), std::ios::binary);
    if (!in) {
        sim.transcript()->line("SHOW", name + " missing");
        return;
    }
    sim.transcript()->line("SHOW", name);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        sim.transcript()->raw("> " + Transcript::escape(line));
    }
}

void scheduleEvent(SimPlatform& sim, const ScenarioEvent& ev) {
    if (ev.kind == "key") {
        long long t = ev.at;
        for (const auto& [code, name] : parseKeys(ev.words, ev.line)) {
            sim.at(t, [&sim, code = code, name = name] { sim.typeKey(code, name); });
            t += 50000;
        }
    } else if (ev.kind == "click" || ev.kind == "move") {
        int row = std::stoi(ev.words[0]), col = std::stoi(ev.words[1]);
        bool click = ev.kind == "click";
        sim.at(ev.at, [&sim, row, col, click] { click ? sim.click(row, col) : sim.move(row, col); });
    } else if (ev.kind == "screen" && !ev.words.empty()) {
        sim.at(ev.at, [&sim, name = ev.words[1]] { sim.saveScreenSvg(name); });
    } else if (ev.kind == "screen") {
        sim.at(ev.at, [&sim] { sim.dumpScreen(); });
    } else if (ev.kind == "show") {
        sim.at(ev.at, [&sim, name = ev.words[0]] { showFile(sim, name); });
    } else if (ev.kind == "attrs") {
        sim.at(ev.at, [&sim] { sim.dumpAttrs(); });
    }
    // call, bursts and dialtone belong to the simulated telephone line (scheduleLineEvents).
}

}  // namespace

int runScenario(const Scenario& scenario, const std::string& dir, std::ostream& out,
                const std::function<void(SimPlatform&)>& prepare) {
    makeDirectories(dir);
    for (const auto& f : scenario.files) writeScenarioFile(dir, f, scenario.start);

    SimPlatform::Config config;
    config.start = scenario.start;
    config.dir = dir;
    config.mouse = scenario.mouse;
    config.firstRun = scenario.firstRun;
    config.untilMicros = scenario.until;
    config.transcript = &out;
    config.tail = scenario.args;
    config.callCommand = scenario.callCommand;
    SimPlatform sim(config);
    sim.transcript()->line("START", dateTimeText(scenario.start) + " args \"" + Transcript::escape(scenario.args) +
                                        "\" dir \"" + dir + "\"");
    for (const auto& ev : scenario.events) scheduleEvent(sim, ev);
    // The line lives no longer than the run: the channel is closed before it goes.
    VirtualLineClock lineClock(sim);
    SimComPorts comPorts(lineClock, lineSetup(scenario.line));
    scheduleLineEvents(scenario.line, lineClock, comPorts);
    sim.setComFactory([&comPorts](int port) { return comPorts.open(port); });
    if (prepare) prepare(sim);

    installPlatform(&sim);
    int code;
    try {
        code = programMain(scenario.args);
        dos::comClose();
        sim.shutdown();
        if (scenario.finalScreen) sim.dumpScreen();
        sim.transcript()->line("EXIT", std::to_string(code));
    } catch (const SimStopped&) {
        code = -1;
        dos::comClose();
        sim.shutdown();
        sim.transcript()->line("STOPPED");
    }
    installPlatform(nullptr);
    return code;
}
