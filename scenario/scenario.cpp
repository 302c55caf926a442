#include "scenario/scenario.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/keys.h"

ScenarioError::ScenarioError(int line_, const std::string& message)
    : std::runtime_error("line " + std::to_string(line_) + ": " + message), line(line_) {}

namespace {

constexpr long long DAY = 86400LL * 1000000;

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

bool parseClock(const std::string& text, long long& micros) {
    int h, m;
    double s;
    char c1, c2;
    std::istringstream in(text);
    if (!(in >> h >> c1 >> m >> c2 >> s) || c1 != ':' || c2 != ':' || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 ||
        s >= 60)
        return false;
    std::string rest;
    if (in >> rest) return false;
    micros = (h * 3600LL + m * 60LL) * 1000000 + std::llround(s * 1e6);
    return true;
}

SimDateTime parseDateTime(const std::string& date, const std::string& time, int line) {
    SimDateTime t;
    char d1, d2;
    std::istringstream in(date);
    if (!(in >> t.year >> d1 >> t.month >> d2 >> t.day) || d1 != '-' || d2 != '-' || t.month < 1 || t.month > 12 ||
        t.day < 1 || t.day > 31)
        throw ScenarioError(line, "bad date \"" + date + "\" (want YYYY-MM-DD)");
    long long micros;
    if (!parseClock(time, micros) || micros % 1000000 != 0)
        throw ScenarioError(line, "bad time \"" + time + "\" (want HH:MM:SS)");
    t.hour = static_cast<int>(micros / 3600000000LL);
    t.minute = static_cast<int>(micros / 60000000 % 60);
    t.second = static_cast<int>(micros / 1000000 % 60);
    return t;
}

long long startOfDay(const SimDateTime& s) { return ((s.hour * 60LL + s.minute) * 60 + s.second) * 1000000; }

// A TIME after the previous `at`: HH:MM:SS[.fff] is the first such time of
// day at or after it; +SECONDS counts from it.
long long parseTime(const std::string& text, long long previous, const SimDateTime& start, int line) {
    if (!text.empty() && text[0] == '+') {
        char* end = nullptr;
        double seconds = std::strtod(text.c_str() + 1, &end);
        if (end == text.c_str() + 1 || *end != '\0' || seconds < 0)
            throw ScenarioError(line, "bad time \"" + text + "\"");
        return previous + std::llround(seconds * 1e6);
    }
    long long tod;
    if (!parseClock(text, tod)) throw ScenarioError(line, "bad time \"" + text + "\" (want HH:MM:SS[.fff] or +SECONDS)");
    long long previousTod = (startOfDay(start) + previous) % DAY;
    return previous + ((tod - previousTod) % DAY + DAY) % DAY;
}

int parseInt(const std::string& text, int line, const char* what) {
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    throw ScenarioError(line, std::string("bad ") + what + " \"" + text + "\"");
}

int parseComPort(const std::string& text, int line) {
    if (text.size() == 4 && (text.rfind("COM", 0) == 0 || text.rfind("com", 0) == 0) && text[3] >= '1' && text[3] <= '4')
        return text[3] - '0';
    throw ScenarioError(line, "bad port \"" + text + "\" (want COM1..COM4)");
}

double parseSecond(const std::string& word, int line) {
    char* end = nullptr;
    double s = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0' || !(s >= 0) || s > 86400) throw ScenarioError(line, "bad seconds \"" + word + "\"");
    return s;
}

std::vector<double> parseSeconds(const std::vector<std::string>& words, size_t from, int line) {
    std::vector<double> v;
    for (size_t i = from; i < words.size(); ++i) v.push_back(parseSecond(words[i], line));
    if (v.empty() || v.size() % 2 != 0) throw ScenarioError(line, "want pairs of ON OFF seconds");
    return v;
}

const std::map<std::string, int>& keyNames() {
    static const std::map<std::string, int> names = [] {
        std::map<std::string, int> m = {
            {"Enter", keys::ENTER}, {"Esc", keys::ESC},         {"Tab", keys::TAB},
            {"Shift+Tab", keys::SHIFT_TAB}, {"Backspace", keys::BACKSPACE}, {"Up", keys::UP},
            {"Down", keys::DOWN}, {"Left", keys::LEFT},         {"Right", keys::RIGHT},
            {"Home", keys::HOME}, {"End", keys::END},           {"PgUp", keys::PGUP},
            {"PgDn", keys::PGDN}, {"Ins", keys::INS},           {"Del", keys::DEL},
            {"Ctrl+Home", keys::CTRL_HOME}, {"Ctrl+End", keys::CTRL_END}, {"Ctrl+Left", keys::CTRL_LEFT},
            {"Ctrl+Right", keys::CTRL_RIGHT}, {"Space", ' '},
        };
        for (int i = 1; i <= 10; ++i) m["F" + std::to_string(i)] = keys::F1 + i - 1;
        for (char c = 'A'; c <= 'Z'; ++c) {
            m[std::string("Ctrl+") + c] = keys::ctrl(c);
            m[std::string("Alt+") + c] = keys::alt(c);
        }
        return m;
    }();
    return names;
}

}  // namespace

std::vector<std::string> splitWords(const std::string& text, int line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        if (text[i] == '"') {
            size_t close = text.find('"', i + 1);
            if (close == std::string::npos) throw ScenarioError(line, "unclosed double quote");
            words.push_back(text.substr(i, close - i + 1));
            i = close + 1;
        } else {
            size_t end = text.find_first_of(" \t", i);
            if (end == std::string::npos) end = text.size();
            words.push_back(text.substr(i, end - i));
            i = end;
        }
    }
    return words;
}

std::vector<std::pair<int, std::string>> parseKeys(const std::vector<std::string>& words, int line) {
    std::vector<std::pair<int, std::string>> out;
    for (const auto& w : words) {
        if (w.size() >= 2 && w.front() == '"' && w.back() == '"') {
            for (size_t i = 1; i + 1 < w.size(); ++i)
                out.emplace_back(static_cast<unsigned char>(w[i]), w[i] == ' ' ? "Space" : std::string(1, w[i]));
        } else if (w.size() == 1) {
            out.emplace_back(static_cast<unsigned char>(w[0]), w);
        } else if (auto it = keyNames().find(w); it != keyNames().end()) {
            out.emplace_back(it->second, w);
        } else {
            throw ScenarioError(line, "unknown key \"" + w + "\"");
        }
    }
    if (out.empty()) throw ScenarioError(line, "key wants at least one key");
    return out;
}

Scenario parseScenario(const std::string& text, const SimDateTime* startAt) {
    Scenario sc;
    if (startAt) sc.start = *startAt;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    long long previous = 0;
    bool sawAt = false;
    ScenarioFile* openFile = nullptr;
    std::string untilText;
    int untilLine = 0;
    long long untilPrevious = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (openFile) {
            if (raw == "end") openFile = nullptr;
            else openFile->lines.push_back(raw);
            continue;
        }
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        auto space = line.find_first_of(" \t");
        std::string directive = line.substr(0, space);
        std::string rest = space == std::string::npos ? "" : trim(line.substr(space));
        if (directive == "args") {
            // the rest of the line exactly as typed
            std::string after = raw.substr(raw.find("args") + 4);
            sc.args = after.empty() ? "" : after.substr(1);
            continue;
        }
        auto words = splitWords(rest, lineNo);
        if (directive == "start") {
            if (words.size() != 2) throw ScenarioError(lineNo, "start wants YYYY-MM-DD HH:MM:SS");
            if (sawAt) throw ScenarioError(lineNo, "start must come before the first at");
            SimDateTime start = parseDateTime(words[0], words[1], lineNo);
            if (!startAt) sc.start = start;
        } else if (directive == "file") {
            if (words.empty() || words.size() == 2 || words.size() > 3)
                throw ScenarioError(lineNo, "file wants NAME [YYYY-MM-DD HH:MM:SS]");
            ScenarioFile f;
            f.name = words[0];
            if (words.size() == 3) f.written = parseDateTime(words[1], words[2], lineNo);
            sc.files.push_back(f);
            openFile = &sc.files.back();
        } else if (directive == "mouse" && words.empty()) {
            sc.mouse = true;
        } else if (directive == "first-run" && words.empty()) {
            sc.firstRun = true;
        } else if (directive == "final-screen" && words.empty()) {
            sc.finalScreen = true;
        } else if (directive == "modem") {
            bool silent = words.size() == 2 && words[1] == "silent";
            bool late = words.size() == 3 && words[1] == "late";
            if (words.empty() || (words.size() > 1 && !silent && !late))
                throw ScenarioError(lineNo, "modem wants COMn [silent | late SECONDS]");
            int port = parseComPort(words[0], lineNo);
            sc.modems[port] = silent;
            sc.modemsGiven = true;
            if (late) sc.modemLateness[port] = parseSecond(words[2], lineNo);
        } else if (directive == "port") {
            if (words.size() != 1) throw ScenarioError(lineNo, "port wants COMn");
            sc.ports.push_back(parseComPort(words[0], lineNo));
        } else if (directive == "cadence") {
            if (words.size() < 3) throw ScenarioError(lineNo, "cadence wants NAME ON OFF [ON OFF ...]");
            sc.cadences[words[0]] = parseSeconds(words, 1, lineNo);
        } else if (directive == "busy") {
            if (words.size() != 1) throw ScenarioError(lineNo, "busy wants NUMBER");
            sc.busyNumbers.push_back(words[0]);
        } else if (directive == "until") {
            if (words.size() != 1) throw ScenarioError(lineNo, "until wants TIME");
            untilText = words[0];
            untilLine = lineNo;
            untilPrevious = previous;
        } else if (directive == "at") {
            if (words.size() < 2) throw ScenarioError(lineNo, "at wants TIME EVENT");
            sawAt = true;
            previous = parseTime(words[0], previous, sc.start, lineNo);
            ScenarioEvent ev{previous, words[1], std::vector<std::string>(words.begin() + 2, words.end()), lineNo};
            const std::string& k = ev.kind;
            if (k == "key") {
                parseKeys(ev.words, lineNo);
            } else if (k == "click" || k == "move") {
                if (ev.words.size() != 2) throw ScenarioError(lineNo, k + " wants ROW COL");
                int row = parseInt(ev.words[0], lineNo, "row"), col = parseInt(ev.words[1], lineNo, "column");
                if (row < 1 || row > 25 || col < 1 || col > 80) throw ScenarioError(lineNo, "cell off the screen");
            } else if (k == "show") {
                if (ev.words.size() != 1) throw ScenarioError(lineNo, "show wants NAME");
            } else if (k == "screen" || k == "attrs") {
                if (!ev.words.empty()) throw ScenarioError(lineNo, k + " takes nothing");
            } else if (k == "call") {
                if (ev.words.size() != 2) throw ScenarioError(lineNo, "call wants NAME RINGS");
                int rings = parseInt(ev.words[1], lineNo, "ring count");
                if (rings < 1 || rings > 1000) throw ScenarioError(lineNo, "ring count wants 1..1000");
            } else if (k == "bursts") {
                parseSeconds(ev.words, 0, lineNo);
            } else if (k == "unplug") {
                if (ev.words.size() != 1) throw ScenarioError(lineNo, "unplug wants COMn");
                parseComPort(ev.words[0], lineNo);
            } else if (k == "dialtone") {
                if (ev.words.size() != 1 || (ev.words[0] != "on" && ev.words[0] != "off"))
                    throw ScenarioError(lineNo, "dialtone wants on or off");
            } else {
                throw ScenarioError(lineNo, "unknown event \"" + k + "\"");
            }
            sc.events.push_back(ev);
        } else {
            throw ScenarioError(lineNo, "unknown directive \"" + directive + "\"");
        }
    }
    if (openFile) throw ScenarioError(lineNo, "file " + openFile->name + " has no end line");
    for (const auto& ev : sc.events)
        if (ev.kind == "call" && !sc.cadences.count(ev.words[0]))
            throw ScenarioError(ev.line, "no cadence named \"" + ev.words[0] + "\"");
    if (!untilText.empty()) sc.until = parseTime(untilText, untilPrevious, sc.start, untilLine);
    if (sc.modems.empty()) sc.modems[1] = false;
    return sc;
}

Scenario loadScenario(const std::string& path, const SimDateTime* startAt) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScenarioError(0, "cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return parseScenario(s.str(), startAt);
}
