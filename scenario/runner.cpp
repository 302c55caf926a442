#include "scenario/runner.h"

#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/runtime_error.h"
#include "line/line_script.h"
#include "line/sim_comports.h"
#include "platform/dos.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/virtual_line_clock.h"
#include "shell/startup.h"

namespace fs = std::filesystem;

namespace {

void makeDirectories(const std::string& dir, int line) {
    std::error_code error;
    fs::create_directories(dir, error);
    if (!error && !fs::is_directory(dir, error)) error = std::make_error_code(std::errc::not_a_directory);
    if (error) throw ScenarioError(line, "cannot create the directory " + dir + ": " + error.message());
}

// Whether the path, every link followed, is the directory or inside it; a
// path that is not there is not inside.
bool inside(const std::string& dir, const std::string& path) {
    std::error_code error;
    fs::path root = fs::canonical(dir, error), real = fs::canonical(path, error);
    if (error) return false;
    auto [rootEnd, at] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return rootEnd == root.end();
}

// Virtual local time goes into the host's UTC fields (see SimPlatform).
time_t hostTime(const SimDateTime& t) {
    return static_cast<time_t>(daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 +
                               t.second);
}

// The file, with its directories, inside dir; never through a link that
// leads out of it. `replace`: written beside the old one and renamed over
// it, as an editor saves, so that it is another file under the same name.
void writeScenarioFile(const std::string& dir, const ScenarioFile& f, time_t when, bool replace = false) {
    std::string name = f.name;
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string path = dir + "/" + name;
    std::string parent = fs::path(path).parent_path().string();
    makeDirectories(parent, f.line);
    if (!inside(dir, parent)) throw ScenarioError(f.line, "file " + f.name + " would be written outside " + dir);
    std::string text;
    for (const auto& line : f.lines) text += line + f.lineEnd;
    std::string target = replace ? path + ".new-scenario-file" : path;
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    int err = errno;
    if (fd >= 0 && ::close(fd) != 0 && written) written = false, err = errno;
    if (written && replace && ::rename(target.c_str(), path.c_str()) != 0) written = false, err = errno;
    if (!written) throw ScenarioError(f.line, "cannot write " + f.name + ": " + std::strerror(err));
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
    std::string path;
    try {
        path = sim.files().resolve(name);
    } catch (const RuntimeError&) {  // a link that leads out of the working directory
    }
    std::ifstream in;
    std::error_code error;
    if (!path.empty() && fs::is_regular_file(path, error) && inside(sim.files().baseDir(), path))
        in.open(path, std::ios::binary);
    if (!in.is_open()) {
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

// A picture of the screen goes where a file of the scenario may go: never
// through a link that leads out of the working directory.
void saveScreenPicture(SimPlatform& sim, const std::string& name) {
    const std::string& dir = sim.files().baseDir();
    fs::path path = fs::path(dir) / name;
    std::error_code error;
    bool parentThere = fs::exists(path.parent_path(), error);
    if ((parentThere && !inside(dir, path.parent_path().string())) || fs::is_symlink(path, error)) {
        sim.transcript()->line("SCREEN", "SVG " + name + " not written: a link leads out of the working directory");
        return;
    }
    sim.saveScreenSvg(name);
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
        sim.at(ev.at, [&sim, row, col, click] { click ? sim.click(row, col) : sim.moveMouse(row, col); });
    } else if (ev.kind == "screen" && !ev.words.empty()) {
        sim.at(ev.at, [&sim, name = ev.words[1]] { saveScreenPicture(sim, name); });
    } else if (ev.kind == "screen") {
        sim.at(ev.at, [&sim] { sim.dumpScreen(); });
    } else if (ev.kind == "show") {
        sim.at(ev.at, [&sim, name = ev.words[0]] { showFile(sim, name); });
    } else if (ev.kind == "attrs") {
        sim.at(ev.at, [&sim] { sim.dumpAttrs(); });
    } else if (ev.kind == "mqtt") {
        // A payload in double quotes is the text between them.
        std::string payload = ev.words[1];
        if (payload.size() >= 2 && payload.front() == '"' && payload.back() == '"')
            payload = payload.substr(1, payload.size() - 2);
        bool retained = ev.words.size() == 3;
        sim.at(ev.at, [&sim, topic = ev.words[0], payload, retained] { sim.deliverMqtt(topic, payload, retained); });
    }
    // call, bursts and dialtone belong to the simulated telephone line (scheduleLineEvents).
}

}  // namespace

int runScenario(const Scenario& scenario, const std::string& dir, std::ostream& out,
                const std::function<void(SimPlatform&)>& prepare) {
    makeDirectories(dir, 0);
    for (const auto& f : scenario.files) writeScenarioFile(dir, f, hostTime(f.written ? *f.written : scenario.start));

    SimPlatform::Config config;
    config.start = scenario.start;
    config.dir = dir;
    config.mouse = scenario.mouse;
    config.firstRun = scenario.firstRun;
    config.untilMicros = scenario.until;
    config.transcript = &out;
    config.tail = scenario.args;
    config.conf = scenario.conf;
    SimPlatform sim(config);
    sim.transcript()->line("START", dateTimeText(scenario.start) + " args \"" + Transcript::escape(scenario.args) +
                                        "\" dir \"" + dir + "\"");
    for (const auto& ev : scenario.events) scheduleEvent(sim, ev);
    for (const auto& [at, f] : scenario.laterFiles)
        sim.at(at, [&dir, &f = f, when = hostTime(scenario.start) + static_cast<time_t>(at / 1000000)] {
            writeScenarioFile(dir, f, when, true);
        });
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
    } catch (const ScenarioError&) {
        // A file written while the program ran could not be: the run ends
        // here, and nothing is left installed of it.
        dos::comClose();
        sim.shutdown();
        installPlatform(nullptr);
        throw;
    }
    installPlatform(nullptr);
    return code;
}
