#include "line/line_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>

#include "base/host_file.h"

ScenarioError::ScenarioError(int line_, const std::string& message)
    : std::runtime_error(line_ > 0 ? "line " + std::to_string(line_) + ": " + message : message), line(line_) {}

namespace {

constexpr long long DAY = 86400LL * 1000000;
constexpr long long LONGEST_RUN = SCENARIO_LONGEST_RUN_DAYS * DAY;
// A scenario file is text written by hand; a larger one is a mistake (a
// device or a log given by error), refused before it fills the memory.
constexpr size_t LARGEST_SCENARIO = 16u << 20;

// The directives and events of a whole simulated run (the program's side):
// the line passes them by, so that one file can drive both.
constexpr const char* RUN_DIRECTIVES[] = {"args",     "on-call", "file",      "config",
                                          "settings", "mouse",   "first-run", "final-screen"};
constexpr const char* RUN_EVENTS[] = {"key", "click", "move", "show", "screen", "attrs", "file", "mqtt"};

template <size_t N>
bool among(const char* const (&names)[N], const std::string& name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Digits with an optional fraction ("90", "1.5"): no sign, no exponent, no
// other spelling of a number, so that nothing unforeseen passes for a time.
bool plainSeconds(const std::string& text) {
    size_t digits = 0, points = 0;
    for (char c : text) {
        if (c == '.')
            ++points;
        else if (c >= '0' && c <= '9')
            ++digits;
        else
            return false;
    }
    return digits > 0 && points <= 1;
}

// Two digits, as in the hours and minutes of HH:MM:SS.
int twoDigits(const std::string& text, size_t at) {
    if (text.size() < at + 2 || !std::isdigit(static_cast<unsigned char>(text[at])) ||
        !std::isdigit(static_cast<unsigned char>(text[at + 1])))
        return -1;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// HH:MM:SS[.fff] as microseconds after midnight.
bool parseClock(const std::string& text, long long& micros) {
    int h = twoDigits(text, 0), m = twoDigits(text, 3);
    if (text.size() < 8 || text[2] != ':' || text[5] != ':' || h < 0 || h > 23 || m < 0 || m > 59 ||
        twoDigits(text, 6) < 0 || !plainSeconds(text.substr(6)) || (text.size() > 8 && text[8] != '.'))
        return false;
    double s = std::strtod(text.c_str() + 6, nullptr);
    if (s >= 60) return false;
    micros = (h * 3600LL + m * 60LL) * 1000000 + std::llround(s * 1e6);
    return true;
}

long long startOfDay(const SimDateTime& s) { return ((s.hour * 60LL + s.minute) * 60 + s.second) * 1000000; }

// A TIME after the previous `at`: HH:MM:SS[.fff] is the first such time of
// day at or after it; +SECONDS counts from it. Either stays within the
// longest run.
long long parseTime(const std::string& text, long long previous, const SimDateTime& start, int line) {
    long long t;
    if (!text.empty() && text[0] == '+') {
        std::string digits = text.substr(1);
        if (!plainSeconds(digits)) throw ScenarioError(line, "bad time \"" + text + "\" (want +SECONDS[.fff])");
        double micros = std::strtod(digits.c_str(), nullptr) * 1e6;
        t = micros <= static_cast<double>(LONGEST_RUN) ? previous + std::llround(micros) : LONGEST_RUN + 1;
    } else {
        long long tod;
        if (!parseClock(text, tod))
            throw ScenarioError(line, "bad time \"" + text + "\" (want HH:MM:SS[.fff] or +SECONDS)");
        long long previousTod = (startOfDay(start) + previous) % DAY;
        t = previous + ((tod - previousTod) % DAY + DAY) % DAY;
    }
    if (t > LONGEST_RUN)
        throw ScenarioError(line, "time \"" + text + "\" is more than " + std::to_string(SCENARIO_LONGEST_RUN_DAYS) +
                                      " days after the start");
    return t;
}

int parseComPort(const std::string& text, int line) {
    if (text.size() == 4 && (text.rfind("COM", 0) == 0 || text.rfind("com", 0) == 0) && text[3] >= '1' &&
        text[3] <= '4')
        return text[3] - '0';
    throw ScenarioError(line, "bad port \"" + text + "\" (want COM1..COM4)");
}

double parseSecond(const std::string& word, int line) {
    char* end = nullptr;
    double s = std::strtod(word.c_str(), &end);
    if (end == word.c_str() || *end != '\0' || !(s >= 0) || s > 86400)
        throw ScenarioError(line, "bad seconds \"" + word + "\"");
    return s;
}

std::vector<double> parseSeconds(const std::vector<std::string>& words, size_t from, int line) {
    std::vector<double> v;
    for (size_t i = from; i < words.size(); ++i) v.push_back(parseSecond(words[i], line));
    if (v.empty() || v.size() % 2 != 0) throw ScenarioError(line, "want pairs of ON OFF seconds");
    return v;
}

// A line directive; false when the directive is not the line's.
bool lineDirective(LineScript& line, const std::string& directive, const std::vector<std::string>& words, int lineNo) {
    if (directive == "modem") {
        const char* usage = "modem wants COMn [silent | late SECONDS] [no-ri] [compact-caller-id]";
        if (words.empty()) throw ScenarioError(lineNo, usage);
        int port = parseComPort(words[0], lineNo);
        bool silent = false;
        ModemSetup& kind = line.modemKinds[port];
        kind = ModemSetup{};
        for (size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "silent" && i == 1)
                silent = true;
            else if (words[i] == "late" && i == 1 && i + 1 < words.size())
                line.modemLateness[port] = parseSecond(words[++i], lineNo);
            else if (words[i] == "no-ri")
                kind.noRingIndicator = true;
            else if (words[i] == "compact-caller-id")
                kind.compactCallerId = true;
            else
                throw ScenarioError(lineNo, usage);
        }
        line.modems[port] = silent;
        line.modemsGiven = true;
    } else if (directive == "caller-id") {
        if (words.size() != 1 || (words[0] != "before-first-ring" && words[0] != "between-rings"))
            throw ScenarioError(lineNo, "caller-id wants before-first-ring or between-rings");
        line.callerIdFirst = words[0] == "before-first-ring";
    } else if (directive == "port") {
        if (words.size() != 1) throw ScenarioError(lineNo, "port wants COMn");
        line.ports.push_back(parseComPort(words[0], lineNo));
    } else if (directive == "cadence") {
        if (words.size() < 3) throw ScenarioError(lineNo, "cadence wants NAME ON OFF [ON OFF ...]");
        line.cadences[words[0]] = parseSeconds(words, 1, lineNo);
    } else if (directive == "busy") {
        if (words.size() != 1) throw ScenarioError(lineNo, "busy wants NUMBER");
        line.busyNumbers.push_back(words[0]);
    } else {
        return false;
    }
    return true;
}

// A line event, checked; false when the event is not the line's.
bool lineEvent(const ScenarioEvent& ev) {
    const std::string& k = ev.kind;
    if (k == "call") {
        if (ev.words.size() < 2)
            throw ScenarioError(ev.line, "call wants NAME RINGS [from NUMBER [\"NAME\"] | withheld KIND]");
        int rings = scriptInteger(ev.words[1], ev.line, "ring count");
        if (rings < 1 || rings > 1000) throw ScenarioError(ev.line, "ring count wants 1..1000");
        if (ev.words.size() > 2) scriptCaller(ev.words, 2, ev.line);
    } else if (k == "caller") {
        scriptCaller(ev.words, 0, ev.line);
    } else if (k == "bursts") {
        parseSeconds(ev.words, 0, ev.line);
    } else if (k == "unplug" || k == "plug") {
        if (ev.words.size() != 1) throw ScenarioError(ev.line, k + " wants COMn");
        parseComPort(ev.words[0], ev.line);
    } else if (k == "dialtone") {
        if (ev.words.size() != 1 || (ev.words[0] != "on" && ev.words[0] != "off"))
            throw ScenarioError(ev.line, "dialtone wants on or off");
    } else {
        return false;
    }
    return true;
}

// The longest caller's number and name a message carries.
constexpr size_t LONGEST_CALLER_NUMBER = 20;
constexpr size_t LONGEST_CALLER_NAME = 50;

std::string twoDigitText(int n) {
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

}  // namespace

SimCaller scriptCaller(const std::vector<std::string>& words, size_t from, int line) {
    const char* usage =
        "a caller wants from NUMBER [\"NAME\"] or withheld private|out-of-area|anonymous, then garbled or nothing";
    SimCaller caller;
    size_t i = from;
    if (i + 1 < words.size() && words[i] == "from") {
        caller.number = words[i + 1];
        bool digits = !caller.number.empty() && caller.number.size() <= LONGEST_CALLER_NUMBER;
        for (char c : caller.number)
            digits = digits && ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '*' || c == '#');
        if (!digits)
            throw ScenarioError(line, "bad caller number \"" + caller.number + "\" (want up to 20 digits, - + * #)");
        i += 2;
        if (i < words.size() && words[i].size() >= 2 && words[i].front() == '"') {
            caller.name = words[i].substr(1, words[i].size() - 2);
            if (caller.name.size() > LONGEST_CALLER_NAME)
                throw ScenarioError(line, "a caller's name has at most 50 bytes");
            ++i;
        }
    } else if (i + 1 < words.size() && words[i] == "withheld") {
        if (!withheldFromWord(words[i + 1], caller.withheld)) throw ScenarioError(line, usage);
        i += 2;
    } else {
        throw ScenarioError(line, usage);
    }
    if (i < words.size() && words[i] == "garbled") {
        caller.garbled = true;
        ++i;
    }
    if (i != words.size()) throw ScenarioError(line, usage);
    return caller;
}

SimDateTime scriptDateTime(const std::string& date, const std::string& time, int line) {
    SimDateTime t;
    bool digits = date.size() == 10 && date[4] == '-' && date[7] == '-';
    for (size_t i = 0; digits && i < date.size(); ++i)
        digits = i == 4 || i == 7 || std::isdigit(static_cast<unsigned char>(date[i]));
    if (digits) {
        t.year = std::stoi(date.substr(0, 4));
        t.month = std::stoi(date.substr(5, 2));
        t.day = std::stoi(date.substr(8, 2));
    }
    if (!digits || !isCivilDate(t.year, t.month, t.day) || t.year < DOS_FIRST_YEAR || t.year > DOS_LAST_YEAR)
        throw ScenarioError(line, "bad date \"" + date + "\" (want YYYY-MM-DD, a day of the years " +
                                      std::to_string(DOS_FIRST_YEAR) + " to " + std::to_string(DOS_LAST_YEAR) + ")");
    long long micros;
    if (!parseClock(time, micros) || micros % 1000000 != 0)
        throw ScenarioError(line, "bad time \"" + time + "\" (want HH:MM:SS)");
    t.hour = static_cast<int>(micros / 3600000000LL);
    t.minute = static_cast<int>(micros / 60000000 % 60);
    t.second = static_cast<int>(micros / 1000000 % 60);
    return t;
}

int scriptInteger(const std::string& text, int line, const char* what) {
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    throw ScenarioError(line, std::string("bad ") + what + " \"" + text + "\"");
}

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

ScriptFile readScript(const std::string& text, const SimDateTime* startAt, const OtherEntry& other) {
    ScriptFile sf;
    if (startAt) sf.start = *startAt;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    long long previous = 0;
    bool sawAt = false;
    bool inFile = false;
    ScriptEntry file;  // the `file` or `config` whose block is being read
    std::string untilText;
    int untilLine = 0;
    long long untilPrevious = 0;
    auto hand = [&other](const ScriptEntry& entry) {
        if (other) other(entry);
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (inFile) {
            if (raw == "end") {
                inFile = false;
                hand(file);
            } else {
                file.block.push_back(raw);
            }
            continue;
        }
        // A NUL would end the text early wherever it became a C string (a
        // number, a file name); a file's block is written as it is.
        if (raw.find('\0') != std::string::npos) throw ScenarioError(lineNo, "a NUL byte in the line");
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        auto space = line.find_first_of(" \t");
        ScriptEntry entry;
        entry.line = lineNo;
        entry.directive = line.substr(0, space);
        const std::string& directive = entry.directive;
        if (directive == "args") {
            // the rest of the line exactly as typed
            std::string after = raw.substr(raw.find("args") + 4);
            entry.text = after.empty() ? "" : after.substr(1);
            hand(entry);
            continue;
        }
        entry.words = splitWords(space == std::string::npos ? "" : trim(line.substr(space)), lineNo);
        const auto& words = entry.words;
        if (directive == "start") {
            if (words.size() != 2) throw ScenarioError(lineNo, "start wants YYYY-MM-DD HH:MM:SS");
            if (sawAt) throw ScenarioError(lineNo, "start must come before the first at");
            SimDateTime start = scriptDateTime(words[0], words[1], lineNo);
            if (!startAt) sf.start = start;
        } else if (directive == "until") {
            if (words.size() != 1) throw ScenarioError(lineNo, "until wants TIME");
            untilText = words[0];
            untilLine = lineNo;
            untilPrevious = previous;
        } else if (directive == "at") {
            if (words.size() < 2) throw ScenarioError(lineNo, "at wants TIME EVENT");
            sawAt = true;
            previous = parseTime(words[0], previous, sf.start, lineNo);
            entry.event = {previous, words[1], std::vector<std::string>(words.begin() + 2, words.end()), lineNo};
            if (lineEvent(entry.event)) {
                sf.line.events.push_back(entry.event);
            } else if (entry.event.kind == "file") {
                // A file written while the program runs: its block follows.
                inFile = true;
                file = entry;
            } else if (among(RUN_EVENTS, entry.event.kind)) {
                hand(entry);
            } else {
                throw ScenarioError(lineNo, "unknown event \"" + entry.event.kind + "\"");
            }
        } else if (directive == "file" || directive == "config" || directive == "settings") {
            inFile = true;
            file = entry;
        } else if (!lineDirective(sf.line, directive, words, lineNo)) {
            if (!among(RUN_DIRECTIVES, directive))
                throw ScenarioError(lineNo, "unknown directive \"" + directive + "\"");
            hand(entry);
        }
    }
    if (inFile && file.directive == "settings") throw ScenarioError(lineNo, "settings has no end line");
    if (inFile && file.directive == "at")
        throw ScenarioError(lineNo,
                            "file " + (file.event.words.empty() ? "" : file.event.words[0]) + " has no end line");
    if (inFile)
        throw ScenarioError(lineNo,
                            file.directive + " " + (file.words.empty() ? "" : file.words[0]) + " has no end line");
    for (const auto& ev : sf.line.events)
        if (ev.kind == "call" && !sf.line.cadences.count(ev.words[0]))
            throw ScenarioError(ev.line, "no cadence named \"" + ev.words[0] + "\"");
    if (!untilText.empty()) sf.until = parseTime(untilText, untilPrevious, sf.start, untilLine);
    if (sf.line.modems.empty()) sf.line.modems[1] = false;
    sf.line.start = sf.start;
    return sf;
}

TextFileRead readTextFile(const std::string& path, size_t limit, std::string& text) {
    HostFileTrouble trouble;
    if (readHostFile(path, limit, LinkRule::FOLLOW, text, trouble)) return {};
    switch (trouble.kind) {
    case HostFileTrouble::TOO_LARGE: return {TextFileRead::CUT, 0};
    case HostFileTrouble::NOT_REGULAR:
        return {trouble.type == S_IFDIR ? TextFileRead::DIRECTORY : TextFileRead::NOT_REGULAR, 0};
    default: return {TextFileRead::FAILED, trouble.error};
    }
}

ScriptFile loadScript(const std::string& path, const SimDateTime* startAt, const OtherEntry& other) {
    std::string text;
    TextFileRead r = readTextFile(path, LARGEST_SCENARIO, text);
    switch (r.result) {
    case TextFileRead::READ: break;
    case TextFileRead::CUT:
        throw ScenarioError(0,
                            "larger than " + std::to_string(LARGEST_SCENARIO >> 20) + " MiB, too large for a scenario");
    case TextFileRead::DIRECTORY: throw ScenarioError(0, "a directory, not a scenario file");
    case TextFileRead::NOT_REGULAR: throw ScenarioError(0, "not a regular file, not a scenario file");
    case TextFileRead::FAILED: throw ScenarioError(0, std::string("cannot be read: ") + std::strerror(r.error));
    }
    return readScript(text, startAt, other);
}

LineSetup lineSetup(const LineScript& script) {
    LineSetup setup;
    for (const auto& [port, silent] : script.modems) {
        ModemSetup modem;
        if (auto kind = script.modemKinds.find(port); kind != script.modemKinds.end()) modem = kind->second;
        modem.silent = silent;
        if (auto it = script.modemLateness.find(port); it != script.modemLateness.end()) modem.replyDelay = it->second;
        setup.modems[port] = modem;
    }
    setup.ports = script.ports;
    setup.busyNumbers = script.busyNumbers;
    return setup;
}

LineSetup lineSetupForPort(const LineScript& script, int port) {
    LineSetup setup = lineSetup(script);
    if (!script.modemsGiven) {
        setup.modems.clear();
        setup.modems[port] = ModemSetup{};
    }
    return setup;
}

void scheduleLineEvents(const LineScript& script, LineClock& clock, SimComPorts& ports) {
    SimLine* line = &ports.line();
    // The caller's date and time are those of the call, as the exchange's clock has them.
    auto callerAt = [&script](const ScenarioEvent& ev, size_t from) {
        SimCaller caller = scriptCaller(ev.words, from, ev.line);
        const SimDateTime& s = script.start;
        long long seconds =
            ((daysFromCivil(s.year, s.month, s.day) * 24 + s.hour) * 60 + s.minute) * 60 + s.second + ev.at / 1000000;
        int year, month, day;
        civilFromDays(seconds / 86400, year, month, day);
        caller.date = twoDigitText(month) + twoDigitText(day);
        caller.time =
            twoDigitText(static_cast<int>(seconds / 3600 % 24)) + twoDigitText(static_cast<int>(seconds / 60 % 60));
        return caller;
    };
    for (const auto& ev : script.events) {
        if (ev.kind == "call") {
            std::vector<double> cadence = script.cadences.at(ev.words[0]);
            int rings = std::stoi(ev.words[1]);
            if (ev.words.size() > 2) {
                SimCaller caller = callerAt(ev, 2);
                bool first = script.callerIdFirst;
                clock.at(ev.at, [line, cadence, rings, caller, first] { line->ring(cadence, rings, caller, first); });
            } else {
                clock.at(ev.at, [line, cadence, rings] { line->ring(cadence, rings); });
            }
        } else if (ev.kind == "caller") {
            SimCaller caller = callerAt(ev, 0);
            clock.at(ev.at, [line, caller] { line->sendCallerId(caller); });
        } else if (ev.kind == "bursts") {
            std::vector<double> onOff;
            for (const auto& w : ev.words) onOff.push_back(std::stod(w));
            clock.at(ev.at, [line, onOff] { line->ring(onOff, 1); });
        } else if (ev.kind == "unplug") {
            if (SimModem* modem = ports.modem(std::stoi(ev.words[0].substr(3)))) {
                clock.at(ev.at, [modem, &clock] {
                    modem->unplug();
                    clock.note("UNPLUG");
                });
            }
        } else if (ev.kind == "plug") {
            if (SimModem* modem = ports.modem(std::stoi(ev.words[0].substr(3)))) {
                clock.at(ev.at, [modem, &clock] {
                    modem->plugIn();
                    clock.note("PLUG");
                });
            }
        } else if (ev.kind == "dialtone") {
            bool on = ev.words[0] == "on";
            clock.at(ev.at, [line, on] { line->setDialTone(on); });
        }
    }
}
