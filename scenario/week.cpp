#include "scenario/week.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <streambuf>
#include <vector>

#include "scenario/runner.h"
#include "scenario/scratch_cleanup.h"

namespace fs = std::filesystem;

namespace {

constexpr int DAYS = 7;
constexpr const char* CONFIG_NAME = "TOLVERN.CFG";
constexpr const char* LOG_KEY = "LOG FILE NAME$=";
constexpr const char* WAKE_UP_DIAL = "ATE1Q0S8=2D";
constexpr const char* WAKE_UP_TONES = ",,,,9191,9191";
constexpr const char* NOTIFY_DIAL = "ATQD";
constexpr const char* PERIODIC_COMMAND = "TX \"ATX4S0=0E0Q1<CR>\"";

const char* const DAY_NAMES[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Hands each complete line written to it to a function, as it is written.
class LineSink : public std::streambuf {
public:
    explicit LineSink(std::function<void(const std::string&)> onLine) : onLine_(std::move(onLine)) {}

protected:
    int overflow(int c) override {
        if (c == '\n') {
            onLine_(line_);
            line_.clear();
        } else if (c != traits_type::eof()) {
            line_ += static_cast<char>(c);
        }
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) overflow(static_cast<unsigned char>(s[i]));
        return n;
    }

private:
    std::function<void(const std::string&)> onLine_;
    std::string line_;
};

// A scratch directory, removed with everything in it when it goes.
struct ScratchDirectory {
    std::string path;
    ScratchDirectory() {
        const char* tmp = std::getenv("TMPDIR");
        path = makeScratchDirectory(std::string(tmp && *tmp ? tmp : "/tmp") + "/korvel-week-XXXXXX");
    }
    ~ScratchDirectory() { removeScratchDirectory(path); }
};

// The configuration with its call log named in the scratch directory: a log
// name with a drive or a directory would reach a log outside it.
std::string withLocalLog(const std::string& config) {
    std::string out;
    std::istringstream in(config);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!first) out += '\n';
        first = false;
        if (line.rfind(LOG_KEY, 0) == 0) {
            std::string name = line.substr(std::string(LOG_KEY).size());
            size_t cut = name.find_last_of("/\\:");
            if (cut != std::string::npos) line = LOG_KEY + name.substr(cut + 1);
        }
        out += line;
    }
    if (!config.empty() && config.back() == '\n') out += '\n';
    return out;
}

// What the week did, in the order it happened.
struct WeekEvent {
    long long minute;  // minutes since 00:00 of the first day
    std::string text;
};

class WeekWatch {
public:
    explicit WeekWatch(std::vector<WeekEvent>& events) : events_(events) {}
    void attach(SimPlatform& sim) { sim_ = &sim; }
    void line(const std::string& transcriptLine);
    bool ended() const { return ended_; }
    const std::string& forwardedTo() const { return forwardedTo_; }

private:
    struct Panel {
        const char* name;
        int titleRow, leftCol;
        const char* title;
        const char* opens;
        const char* closes;
        int state = 0;  // 0 closed, 1 open
    };

    std::string cells(int row, int col, int count) const;
    long long eventMinute() const;
    void add(const std::string& text) { events_.push_back({eventMinute(), text}); }
    void lookAtPanels();
    void dial(const std::string& command);

    std::vector<WeekEvent>& events_;
    SimPlatform* sim_ = nullptr;
    bool forwarding_ = false;  // the exchange forwards the line
    std::string forwardedTo_;
    std::vector<std::string> errors_;
    bool ended_ = false;
    Panel panels_[3] = {
        {"answer-beep-hangup", 16, 5, "Answer Beep Hangup", "answer-beep-hangup window opens",
         "answer-beep-hangup window closes"},
        {"notify", 8, 55, "Notify  Status", "notify window opens (a call on the answering machine would be notified)",
         "notify window closes"},
        {"private", 8, 30, "Pvt Forwarding", "Private Forwarding window opens", "Private Forwarding window closes"},
    };
};

std::string WeekWatch::cells(int row, int col, int count) const {
    std::string s;
    const dos::VideoCell* video = sim_->machine().video;
    for (int c = col; c < col + count && c <= dos::SCREEN_COLS; ++c)
        s += static_cast<char>(video[(row - 1) * dos::SCREEN_COLS + c - 1].ch);
    return s;
}

// The time an event belongs to: the minute the status screen's clock shows
// (the minute of the periodic pass it happened in), on the day of the
// virtual clock, which may already have passed midnight since that pass.
long long WeekWatch::eventMinute() const {
    long long now = sim_->now() / 60000000;
    std::string clock = cells(3, 72, 6);  // "a 9:05", "p12:30"
    int hour = 0, minute = 0;
    char half = clock[0];
    if ((half != 'a' && half != 'p') || std::sscanf(clock.c_str() + 1, "%d:%d", &hour, &minute) != 2 || hour < 1 ||
        hour > 12 || minute < 0 || minute > 59)
        return now;  // no clock on the screen: monitoring has not begun
    int shown = (hour % 12 + (half == 'p' ? 12 : 0)) * 60 + minute;
    long long behind = ((now % 1440) - shown + 1440) % 1440;
    return behind <= 2 ? now - behind : now;
}

void WeekWatch::lookAtPanels() {
    for (Panel& p : panels_) {
        if (cells(p.titleRow, p.leftCol, 21).find(p.title) == std::string::npos) continue;
        std::string text = cells(p.titleRow + 3, p.leftCol + 1, 19);
        int state = text.find("O N") != std::string::npos ? 1 : text.find("O F F") != std::string::npos ? 0 : p.state;
        if (state != p.state) add(state ? p.opens : p.closes);
        p.state = state;
    }
}

void WeekWatch::dial(const std::string& command) {
    auto after = [&](const char* prefix) { return command.substr(std::string(prefix).size() + 1); };  // + T or P
    if (command.rfind(WAKE_UP_DIAL, 0) == 0) {
        std::string number = after(WAKE_UP_DIAL);
        if (number.size() >= std::string(WAKE_UP_TONES).size())
            number.erase(number.size() - std::string(WAKE_UP_TONES).size());
        add(number.empty() ? "wake-up call with no number (only the tones are dialled)" : "wake-up call to " + number);
    } else if (command.rfind(NOTIFY_DIAL, 0) == 0) {
        add("notify call: " + after(NOTIFY_DIAL));
    }
}

void WeekWatch::line(const std::string& l) {
    if (ended_ || l.size() < 13) return;
    std::string event = l.substr(13);  // after "HH:MM:SS.mmm "
    auto is = [&](const char* prefix) { return event.rfind(prefix, 0) == 0; };
    if (event == PERIODIC_COMMAND) {
        lookAtPanels();
    } else if (is("TX \"")) {
        std::string command = event.substr(4, event.size() - 4 - std::string("<CR>\"").size());
        dial(command);
    } else if (is("EXCHANGE forwarding to ")) {
        std::string number = event.substr(std::string("EXCHANGE forwarding to ").size());
        if (!forwarding_ || number != forwardedTo_) add("forwarding on: calls go to " + number);
        forwarding_ = true;
        forwardedTo_ = number;
    } else if (is("EXCHANGE forwarding off")) {
        if (forwarding_) add("forwarding off");
        forwarding_ = false;
        forwardedTo_.clear();
    } else if (is("ERR \"")) {
        errors_.push_back(event.substr(5, event.size() - 6));
    } else if (is("EXIT ")) {
        std::string code = event.substr(5);
        std::string text = "the program ends with exit code " + code;
        if (code == "255") text += " (the abort time of the day)";
        for (const auto& e : errors_) text += "; it says \"" + e + "\"";
        add(text);
        ended_ = true;
    }
}

std::string dateText(const SimDateTime& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

SimDateTime dayAfter(const SimDateTime& from, int days) {
    SimDateTime d;
    civilFromDays(daysFromCivil(from.year, from.month, from.day) + days, d.year, d.month, d.day);
    d.hour = d.minute = d.second = 0;
    return d;
}

std::string dayHeading(const SimDateTime& d) {
    long long days = daysFromCivil(d.year, d.month, d.day);
    return std::string(DAY_NAMES[((days % 7) + 7 + 4) % 7]) + " " + dateText(d);  // 1970-01-01 was a Thursday
}

// A configuration's 66 lines, each of at most 64 KiB and its line end.
constexpr size_t LARGEST_CONFIGURATION = 66 * (65536 + 2);

// Seven days of /G:M in the scratch directory, with no calls.
void runDryWeek(const std::string& dir, const SimDateTime& from, WeekWatch& watch) {
    Scenario scenario;
    scenario.start = from;
    scenario.args = "/G:M";
    scenario.until = DAYS * 86400LL * 1000000;
    for (int port = 1; port <= 4; ++port) scenario.line.modems[port] = false;  // whichever COMPORT it names
    scenario.line.modemsGiven = true;
    LineSink sink([&watch](const std::string& l) { watch.line(l); });
    std::ostream transcript(&sink);
    runScenario(scenario, dir, transcript, [&watch](SimPlatform& sim) { watch.attach(sim); });
}

}  // namespace

bool parseWeekStart(const std::string& text, SimDateTime& day) {
    int y, m, d;
    char rest;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &rest) != 3) return false;
    if (!isCivilDate(y, m, d)) return false;
    day = SimDateTime{y, m, d, 0, 0, 0};
    return true;
}

SimDateTime localToday() {
    time_t now = time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0};
}

int runWeek(const std::string& configPath, const SimDateTime& from, std::ostream& out, std::ostream& err) {
    // Only a regular file is read, and only as much as its 66 lines can
    // hold (the reader refuses a longer line); a device, a FIFO or a
    // directory given by mistake is said to be one.
    std::string text;
    TextFileRead read = readTextFile(configPath, LARGEST_CONFIGURATION, text);
    if (read.result == TextFileRead::NOT_REGULAR) {
        err << "korvel-sim: the configuration " << configPath << " is not a regular file\n";
        return 2;
    }
    if (read.result != TextFileRead::READ && read.result != TextFileRead::CUT) {
        err << "korvel-sim: cannot read the configuration " << configPath << "\n";
        return 2;
    }
    std::vector<WeekEvent> events;
    WeekWatch watch(events);
    {
        // The scratch directory lasts only as long as the run, so that it
        // is gone however the run ends and before any report is written.
        ScratchDirectory scratch;
        if (scratch.path.empty()) {
            err << "korvel-sim: no scratch directory for the dry run\n";
            return 2;
        }
        std::ofstream(scratch.path + "/" + CONFIG_NAME, std::ios::binary) << withLocalLog(text);
        runDryWeek(scratch.path, from, watch);
    }

    out << "Dry run of " << configPath << ": seven days of monitoring from " << dayHeading(from)
        << " 00:00, as /G:M would run it, with no calls.\n";
    size_t next = 0;
    int lastDay = watch.ended() && !events.empty() ? static_cast<int>(events.back().minute / 1440) : DAYS - 1;
    for (int day = 0; day <= lastDay && day < DAYS; ++day) {
        out << "\n" << dayHeading(dayAfter(from, day)) << "\n";
        bool any = false;
        for (; next < events.size() && events[next].minute / 1440 <= day; ++next) {
            char hhmm[8];
            std::snprintf(hhmm, sizeof hhmm, "%02lld:%02lld", events[next].minute % 1440 / 60,
                          events[next].minute % 60);
            out << "  " << hhmm << "  " << events[next].text << "\n";
            any = true;
        }
        if (!any) out << "  nothing happens\n";
    }
    if (!watch.ended() && !watch.forwardedTo().empty())
        out << "\nAt the end of the week forwarding is still on to " << watch.forwardedTo() << ".\n";
    return 0;
}
