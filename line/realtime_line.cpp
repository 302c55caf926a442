#include "line/realtime_line.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "base/host_file.h"
#include "line/line_script.h"
#include "line/sim_comports.h"

namespace {
long long systemMicros() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

struct RealTimeLine {
    RealTimeLineClock clock;  // its ports are polled at the platform's pace
    std::unique_ptr<SimComPorts> ports;
};

// One line per scenario file for the whole run, so that calls scripted
// from the first opening go on while the program closes and reopens ports.
std::map<std::string, std::unique_ptr<RealTimeLine>>& lines() {
    static std::map<std::string, std::unique_ptr<RealTimeLine>> all;
    return all;
}

long long wallMillisOfDay() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    std::tm tm{};
    localtime_r(&t.tv_sec, &tm);
    return ((tm.tm_hour * 60LL + tm.tm_min) * 60 + tm.tm_sec) * 1000 + t.tv_nsec / 1000000;
}

std::string lineProblemText(const std::string& file, int port, const ScenarioError& e) {
    return "korvel: KORVEL_COM" + std::to_string(port) + "=sim:" + file + ": " + e.what();
}

SimDateTime localNow() {
    time_t now = time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
}  // namespace

RealTimeLineClock::RealTimeLineClock(std::function<long long()> monotonicMicros)
    : source_(monotonicMicros ? std::move(monotonicMicros) : systemMicros), origin_(source_()) {}

long long RealTimeLineClock::now() { return running_ ? runningAt_ : source_() - origin_; }

void RealTimeLineClock::at(long long t, std::function<void()> event) { events_.emplace(t, std::move(event)); }

void RealTimeLineClock::logTo(const std::string& path, std::function<long long()> millisOfDay) {
    // Only a regular file is written, and a FIFO or a device of that name
    // is never waited on; the stream opens the very file looked at, by its
    // descriptor. A log that cannot be written is only not kept.
    HostFileTrouble trouble;
    int fd = openHostFile(path, O_WRONLY | O_APPEND | O_CREAT, LinkRule::FOLLOW, trouble, 0644);
    if (fd < 0) return;
    log_.open("/proc/self/fd/" + std::to_string(fd), std::ios::app);
    ::close(fd);
    if (!log_) return;
    log_ << std::unitbuf;
    if (!millisOfDay) {
        // Stamped on the line's own clock, so that an event run late (at the
        // next poll) shows the time it was due.
        long long wallAtStart = wallMillisOfDay() - now() / 1000;
        millisOfDay = [this, wallAtStart] { return ((wallAtStart + now() / 1000) % 86400000 + 86400000) % 86400000; };
    }
    transcript_ = std::make_unique<Transcript>(log_, std::move(millisOfDay));
}

void RealTimeLineClock::catchUp() {
    if (running_) return;
    long long t = source_() - origin_;
    // Events run in time order, each at its own time, however late the
    // poll that finds them due.
    while (!events_.empty() && events_.begin()->first <= t) {
        auto it = events_.begin();
        auto event = std::move(it->second);
        runningAt_ = it->first;
        events_.erase(it);
        struct Running {
            bool& flag;
            explicit Running(bool& f) : flag(f) { flag = true; }
            ~Running() { flag = false; }
        } running(running_);
        event();
    }
}

std::unique_ptr<ComPort> openSimLinePort(const std::string& file, int port, std::string& problem,
                                         const std::string& eventLog) {
    char resolved[PATH_MAX];
    std::string key = ::realpath(file.c_str(), resolved) ? resolved : file;
    auto& all = lines();
    auto it = all.find(key);
    if (it == all.end()) {
        SimDateTime now = localNow();
        LineScript script;
        try {
            script = loadScript(file, &now).line;
        } catch (const ScenarioError& e) {
            problem = lineProblemText(file, port, e);
            return nullptr;
        }
        auto line = std::make_unique<RealTimeLine>();
        if (!eventLog.empty()) line->clock.logTo(eventLog);
        line->ports = std::make_unique<SimComPorts>(line->clock, lineSetupForPort(script, port));
        scheduleLineEvents(script, line->clock, *line->ports);
        it = all.emplace(key, std::move(line)).first;
    }
    return it->second->ports->open(port);
}

std::string simLineProblem(const std::string& file, int port) {
    SimDateTime now = localNow();
    try {
        loadScript(file, &now);
    } catch (const ScenarioError& e) {
        return lineProblemText(file, port, e);
    }
    return "";
}
