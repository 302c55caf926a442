#include "scenario/scenario.h"

#include <algorithm>
#include <map>

#include "platform/keys.h"
#include "scenario/config_directive.h"

namespace {

const std::map<std::string, int>& keyNames() {
    static const std::map<std::string, int> names = [] {
        std::map<std::string, int> m = {
            {"Enter", keys::ENTER},
            {"Esc", keys::ESC},
            {"Tab", keys::TAB},
            {"Shift+Tab", keys::SHIFT_TAB},
            {"Backspace", keys::BACKSPACE},
            {"Up", keys::UP},
            {"Down", keys::DOWN},
            {"Left", keys::LEFT},
            {"Right", keys::RIGHT},
            {"Home", keys::HOME},
            {"End", keys::END},
            {"PgUp", keys::PGUP},
            {"PgDn", keys::PGDN},
            {"Ins", keys::INS},
            {"Del", keys::DEL},
            {"Ctrl+Home", keys::CTRL_HOME},
            {"Ctrl+End", keys::CTRL_END},
            {"Ctrl+Left", keys::CTRL_LEFT},
            {"Ctrl+Right", keys::CTRL_RIGHT},
            {"Space", ' '},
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

// A picture's file lies in the working directory: no name from the root,
// none that climbs out of it with "..".
void checkPictureName(const std::string& name, int line) {
    bool climbs = false;
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        climbs = climbs || name.compare(start, end - start, "..") == 0;
        start = end + 1;
    }
    if (name.empty() || name[0] == '/' || climbs)
        throw ScenarioError(line, "picture name \"" + name + "\" is not inside the working directory");
}

}  // namespace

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

namespace {

// The line ends a `file` directive may name, the first one the default.
const std::pair<const char*, const char*> LINE_ENDS[] = {{"crlf", "\r\n"}, {"lf", "\n"}, {"cr", "\r"}};

// A file of the working directory, named as the program names files
// (with / or \ between directories), that cannot lead out of it.
void checkInsideName(const std::string& name, int line) {
    auto refuse = [&](const char* why) {
        throw ScenarioError(line, "file name \"" + name + "\" " + why + " (want a name inside the working directory)");
    };
    if (name.size() >= 2 && name[1] == ':') refuse("names a drive");
    if (name[0] == '/' || name[0] == '\\') refuse("starts at the root");
    std::string part;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '/' && name[i] != '\\') {
            part += name[i];
            continue;
        }
        if (part == "..") refuse("goes up out of it");
        if (i == name.size() && (part.empty() || part == ".")) refuse("names a directory");
        part.clear();
    }
}

// The file and config directives: NAME [YYYY-MM-DD HH:MM:SS] [crlf | lf | cr].
// A file's block is its lines; a config's block names the lines of a
// configuration file that differ from the defaults.
ScenarioFile fileDirective(const ScriptEntry& entry) {
    std::vector<std::string> words = entry.words;
    ScenarioFile f;
    f.line = entry.line;
    if (words.size() == 2 || words.size() == 4) {
        for (auto [word, end] : LINE_ENDS)
            if (words.back() == word) {
                f.lineEnd = end;
                words.pop_back();
                break;
            }
    }
    if (words.size() != 1 && words.size() != 3)
        throw ScenarioError(entry.line, entry.directive + " wants NAME [YYYY-MM-DD HH:MM:SS] [crlf | lf | cr]");
    f.name = words[0];
    checkInsideName(f.name, entry.line);
    if (words.size() == 3) f.written = scriptDateTime(words[1], words[2], entry.line);
    f.lines = entry.directive == "config" ? configurationLines(entry.block, entry.line + 1) : entry.block;
    return f;
}

// The settings directive: its block is korvel.conf's text, read as the real
// program reads the file, with the environment left out, so that a run
// depends on nothing but its scenario. A message names the scenario's own
// line; a warning is an error here, since nobody would see it.
void settingsDirective(Scenario& sc, const ScriptEntry& entry) {
    if (!entry.words.empty()) throw ScenarioError(entry.line, "settings takes nothing on its line");
    std::string text;
    std::vector<int> lineOf;
    for (size_t i = 0; i < entry.block.size(); ++i) {
        text += entry.block[i] + "\n";
        lineOf.push_back(entry.line + 1 + static_cast<int>(i));
    }
    LoadedConf loaded;
    try {
        loaded = readKorvelConf(text, "settings", nullptr, lineOf);
    } catch (const ConfProblem& e) {
        throw ScenarioError(e.line, "settings: column " + std::to_string(e.column) + ": " + e.what);
    }
    if (!loaded.warnings.empty()) {
        const ConfProblem& w = loaded.warnings.front();
        throw ScenarioError(w.line, "settings: column " + std::to_string(w.column) + ": " + w.what);
    }
    // A call command given by `on-call` before stays unless the block names one.
    std::string callCommand = sc.conf.callCommand;
    sc.conf = loaded.conf;
    if (loaded.origin("call-command", "command").kind == SettingOrigin::DEFAULT) sc.conf.callCommand = callCommand;
}

// The directives and events of the run, each checked as it comes.
void runEntry(Scenario& sc, const ScriptEntry& entry) {
    const auto& words = entry.words;
    int lineNo = entry.line;
    const std::string& directive = entry.directive;
    if (directive == "args") {
        sc.args = entry.text;
    } else if (directive == "on-call") {
        // A program's name or path, never a shell line: one word.
        if (words.size() != 1 || words[0].front() == '"')
            throw ScenarioError(lineNo, "on-call wants COMMAND (one word)");
        sc.conf.callCommand = words[0];
    } else if (directive == "file" || directive == "config") {
        sc.files.push_back(fileDirective(entry));
    } else if (directive == "settings") {
        settingsDirective(sc, entry);
    } else if (directive == "mouse" && words.empty()) {
        sc.mouse = true;
    } else if (directive == "first-run" && words.empty()) {
        sc.firstRun = true;
    } else if (directive == "final-screen" && words.empty()) {
        sc.finalScreen = true;
    } else if (directive == "at") {
        const ScenarioEvent& ev = entry.event;
        const std::string& k = ev.kind;
        if (k == "file") {
            // NAME [crlf | lf | cr]: the same block as the directive's, its
            // last write the time it is written.
            ScriptEntry named = entry;
            named.directive = "file";
            named.words = ev.words;
            bool lineEnd =
                named.words.size() == 2 && std::any_of(std::begin(LINE_ENDS), std::end(LINE_ENDS),
                                                       [&](auto end) { return named.words[1] == end.first; });
            if (named.words.size() != 1 && !lineEnd) throw ScenarioError(lineNo, "file wants NAME [crlf | lf | cr]");
            sc.laterFiles.emplace_back(ev.at, fileDirective(named));
            return;
        }
        if (k == "screen" && !ev.words.empty() && ev.words[0] == "svg") {
            if (ev.words.size() != 2) throw ScenarioError(lineNo, "screen svg wants NAME");
            checkPictureName(ev.words[1], lineNo);
        } else if (k == "key") {
            parseKeys(ev.words, lineNo);
        } else if (k == "click" || k == "move") {
            if (ev.words.size() != 2) throw ScenarioError(lineNo, k + " wants ROW COL");
            int row = scriptInteger(ev.words[0], lineNo, "row"), col = scriptInteger(ev.words[1], lineNo, "column");
            if (row < 1 || row > 25 || col < 1 || col > 80) throw ScenarioError(lineNo, "cell off the screen");
        } else if (k == "show") {
            if (ev.words.size() != 1) throw ScenarioError(lineNo, "show wants NAME");
            checkInsideName(ev.words[0], lineNo);
        } else if (k == "mqtt") {
            bool retained = ev.words.size() == 3 && ev.words[2] == "retained";
            if (ev.words.size() != 2 && !retained) throw ScenarioError(lineNo, "mqtt wants TOPIC PAYLOAD [retained]");
        } else if (k == "screen" || k == "attrs") {
            if (!ev.words.empty()) throw ScenarioError(lineNo, k + " takes nothing");
        }
        sc.events.push_back(ev);
    } else {
        throw ScenarioError(lineNo, "unknown directive \"" + directive + "\"");
    }
}

void takeScript(Scenario& sc, const ScriptFile& script) {
    sc.start = script.start;
    sc.until = script.until;
    sc.line = script.line;
}

}  // namespace

Scenario parseScenario(const std::string& text, const SimDateTime* startAt) {
    Scenario sc;
    takeScript(sc, readScript(text, startAt, [&sc](const ScriptEntry& e) { runEntry(sc, e); }));
    return sc;
}

Scenario loadScenario(const std::string& path, const SimDateTime* startAt) {
    Scenario sc;
    takeScript(sc, loadScript(path, startAt, [&sc](const ScriptEntry& e) { runEntry(sc, e); }));
    return sc;
}
