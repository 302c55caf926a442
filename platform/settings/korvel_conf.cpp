#include "platform/settings/korvel_conf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>

#include <toml++/toml.h>

#include "base/host_file.h"
#include "platform/settings/listen_address.h"
#include "platform/settings/settings_checks.h"
#include "platform/settings/settings_registry.h"
#include "platform/settings/toml_depth.h"

namespace {
// A settings file is a page or two; anything far larger is not one.
constexpr off_t LARGEST_FILE = 1 << 20;

struct Problem {
    int line = 0, column = 0;
    bool error = false;
    std::string text;
};

std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// A name or a text put into a comment or a message keeps to its one line.
std::string printable(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return s;
}

std::string quoteList(const std::vector<std::string>& words) {
    std::string out;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += i + 1 == words.size() ? " or " : ", ";
        out += "\"" + words[i] + "\"";
    }
    return out;
}

std::string typeName(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a floating-point number";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    default: return "nothing";
    }
}

// Why the value cannot be the setting's, "" when it can; the value is stored then.
std::string take(const SettingEntry& e, const toml::node& node, KorvelConf& conf) {
    switch (e.kind) {
    case SettingKind::FLAG:
        if (!node.is_boolean()) return e.name() + " must be true or false, not " + typeName(node);
        e.set(conf, SettingValue(node.as_boolean()->get()));
        return "";
    case SettingKind::NUMBER: {
        std::string wanted =
            e.name() + " must be a whole number from " + std::to_string(e.minimum) + " to " + std::to_string(e.maximum);
        if (!node.is_integer()) return wanted + ", not " + typeName(node);
        long long n = node.as_integer()->get();
        if (n < e.minimum || n > e.maximum) return wanted + ", not " + std::to_string(n);
        e.set(conf, SettingValue(n));
        return "";
    }
    case SettingKind::CHOICE: {
        std::string wanted = e.name() + " must be " + quoteList(e.choices);
        if (!node.is_string()) return wanted + ", not " + typeName(node);
        const std::string& v = node.as_string()->get();
        if (std::find(e.choices.begin(), e.choices.end(), v) == e.choices.end())
            return wanted + ", not " + printable(tomlValueText(SettingValue(v)));
        e.set(conf, SettingValue(v));
        return "";
    }
    case SettingKind::TEXT: {
        if (!node.is_string()) return e.name() + " must be a string, not " + typeName(node);
        const std::string& v = node.as_string()->get();
        if (std::string why = e.check(v); !why.empty()) return e.name() + " " + why;
        e.set(conf, SettingValue(v));
        return "";
    }
    }
    return "";
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0]) return "host";
    return name;
}

// The environment's value of `name`; "" when it has none.
std::string environmentText(Environment environment, const char* name) {
    const char* v = environment ? environment(name) : nullptr;
    return v ? v : "";
}

// The user's own folder of korvel's settings: $XDG_CONFIG_HOME/korvel, or
// ~/.config/korvel; "" when the environment names neither.
std::string userSettingsFolder(Environment environment) {
    auto get = [&](const char* name) { return environmentText(environment, name); };
    if (std::string xdg = get("XDG_CONFIG_HOME"); !xdg.empty() && xdg[0] == '/') return xdg + "/korvel";
    if (std::string home = get("HOME"); !home.empty()) return home + "/.config/korvel";
    return "";
}

// calls.sqlite in the state directory the service manager gives a service
// (the first, where it gives several), so that each instance of a unit
// keeps its own; otherwise $XDG_STATE_HOME/korvel/calls.sqlite, or
// ~/.local/state/korvel/calls.sqlite; "" with none of them.
std::string defaultHistoryDatabase(Environment environment) {
    auto get = [&](const char* name) { return environmentText(environment, name); };
    if (std::string service = get("STATE_DIRECTORY"); !service.empty() && service[0] == '/')
        return service.substr(0, service.find(':')) + "/calls.sqlite";
    // A relative XDG_STATE_HOME is no state directory.
    if (std::string state = get("XDG_STATE_HOME"); !state.empty() && state[0] == '/')
        return state + "/korvel/calls.sqlite";
    if (std::string home = get("HOME"); !home.empty()) return home + "/.local/state/korvel/calls.sqlite";
    return "";
}

// A screening list that the settings do not name lies beside the settings
// file in force, or in the user's own folder when none was read; a relative
// name the settings give is taken from the current directory, as every
// other file name is.
void placeScreeningLists(LoadedConf& loaded, Environment environment) {
    std::string folder;
    if (!loaded.file.empty()) {
        auto slash = loaded.file.find_last_of('/');
        if (slash != std::string::npos) folder = loaded.file.substr(0, slash + 1);
    } else if (std::string own = userSettingsFolder(environment); !own.empty()) {
        folder = own + "/";
    }
    dos::ScreeningSettings& screening = loaded.conf.machine.screening;
    const dos::ScreeningSettings defaults;
    screening.blockListNamed = loaded.origin("screening", "block-list").kind != SettingOrigin::DEFAULT;
    if (!screening.blockListNamed) screening.blockList = folder + defaults.blockList;
    screening.allowListNamed = loaded.origin("screening", "allow-list").kind != SettingOrigin::DEFAULT;
    if (!screening.allowListNamed) screening.allowList = folder + defaults.allowList;
}

// The defaults that depend on the machine, for settings that nothing set.
// The settings of the web page that only make sense together. Off the
// loopback, anyone on the network could read the calls and change the
// lists: a password is needed there, and a page without TLS is said to send
// it in the clear (a warning: a trusted network may do without).
void checkWeb(LoadedConf& loaded) {
    const WebSettings& web = loaded.conf.web;
    auto place = [&](const char* key) {
        SettingOrigin origin = loaded.origin("web", key);
        return origin.kind == SettingOrigin::DEFAULT ? std::string("[web] ") + key : printable(origin.text());
    };
    auto refuse = [&](const char* key, const std::string& what) {
        throw ConfProblem{"korvel: " + place(key) + ": " + what, 0, 0, what};
    };
    if (web.tlsCertFile.empty() != web.tlsKeyFile.empty())
        refuse(web.tlsCertFile.empty() ? "tls-key-file" : "tls-cert-file",
               "[web] tls-cert-file and tls-key-file go together: set both, or neither");
    if (web.listen.empty()) return;
    ListenAddress address;
    std::string why;
    if (!parseListenAddress(web.listen, address, why)) refuse("listen", "[web] listen " + why);
    if (address.loopback) return;
    if (web.passwordFile.empty())
        refuse("listen", "[web] listen \"" + printable(web.listen) +
                             "\" is not a loopback address: other machines could reach the page, so it needs "
                             "[web] password-file");
    if (web.tlsCertFile.empty())
        loaded.warnings.push_back({"korvel: " + place("listen") + ": warning: [web] listen \"" + printable(web.listen) +
                                       "\" without tls-cert-file: the password and the calls cross the network "
                                       "unencrypted; set TLS unless the network is trusted",
                                   0, 0, "no TLS off the loopback"});
}

void finish(LoadedConf& loaded, Environment environment) {
    checkWeb(loaded);
    if (loaded.conf.mqtt.clientId.empty()) loaded.conf.mqtt.clientId = "korvel-" + hostName();
    placeScreeningLists(loaded, environment);
    if (loaded.origin("history", "database").kind == SettingOrigin::DEFAULT)
        loaded.conf.history.database = defaultHistoryDatabase(environment);
}

void applyEnvironment(LoadedConf& loaded, Environment environment) {
    if (!environment) return;
    for (const SettingEntry& e : settingEntries()) {
        if (e.environment.empty()) continue;
        const char* value = environment(e.environment.c_str());
        // An empty variable counts as not set.
        if (!value || !*value) continue;
        if (std::string why = e.check ? e.check(value) : ""; !why.empty())
            throw ConfProblem{"korvel: " + e.environment + ": " + why, 0, 0, why};
        e.set(loaded.conf, SettingValue(std::string(value)));
        loaded.origins[e.section + "." + e.key] = {SettingOrigin::ENVIRONMENT, e.environment};
    }
}

ConfProblem problemAt(const std::string& file, int line, int column, const std::string& what, const std::string& kind) {
    return {
        "korvel: " + printable(file) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + kind + what,
        line, column, what};
}

// Reads the whole file, its status in `st`; false, with the reason, when it
// cannot be read.
bool readWhole(const std::string& path, std::string& text, std::string& why, struct stat& st) {
    HostFileTrouble trouble;
    if (readHostFile(path, LARGEST_FILE, LinkRule::FOLLOW, text, trouble, &st)) return true;
    why = trouble.text();
    return false;
}

// The file a call command names, as the command is started: a name with a
// slash as it is, any other looked for in each directory of PATH; "" when
// none is found.
std::string commandFile(const std::string& command, Environment environment) {
    if (command.find('/') != std::string::npos) return command;
    const char* value = environment ? environment("PATH") : nullptr;
    std::string path = value ? value : "/bin:/usr/bin";
    for (size_t from = 0;;) {
        size_t colon = path.find(':', from);
        std::string directory = path.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        std::string file = (directory.empty() ? "." : directory) + "/" + command;
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0) return file;
        if (colon == std::string::npos) return "";
        from = colon + 1;
    }
}

// Whether anything is there by that name (a file that cannot be read is still found, and said).
bool present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The files a setting names that can make korvel act, each its owner's own
// (the run ends with the first that is not): the program started for
// every call, the broker's password and the CA that says which broker is
// the right one.
void refuseUntrustedFiles(const LoadedConf& loaded, Environment environment) {
    const std::pair<const char*, const char*> named[] = {
        {"call-command", "command"}, {"mqtt", "password-file"}, {"mqtt", "tls-ca-file"}};
    for (auto [section, key] : named) {
        const SettingEntry* e = findSetting(section, key);
        std::string value = std::get<std::string>(e->get(loaded.conf));
        if (value.empty()) continue;
        std::string file = std::string(section) == "call-command" ? commandFile(value, environment) : value;
        if (file.empty()) continue;
        std::string why = printable(untrustedPathBecause(file));
        if (why.empty()) continue;
        std::string shown =
            e->name() + " \"" + printable(value) + "\"" + (file != value ? " (" + printable(file) + ")" : "");
        throw ConfProblem{
            "korvel: " + printable(loaded.origin(section, key).text()) + ": " + shown + " is refused: " + why, 0, 0,
            "refused: " + why};
    }
    // The screening lists decide whose calls are hung up on: with screening
    // on, a list that is there is its owner's own too, named or not.
    const dos::ScreeningSettings& screening = loaded.conf.machine.screening;
    if (screening.mode == dos::ScreeningMode::OFF) return;
    for (auto [key, file] : {std::pair<const char*, const std::string*>{"block-list", &screening.blockList},
                             std::pair<const char*, const std::string*>{"allow-list", &screening.allowList}}) {
        if (!present(*file)) continue;
        std::string why = printable(untrustedPathBecause(*file));
        if (why.empty()) continue;
        SettingOrigin origin = loaded.origin("screening", key);
        std::string place = origin.kind == SettingOrigin::DEFAULT ? "" : printable(origin.text()) + ": ";
        throw ConfProblem{
            "korvel: " + place + "[screening] " + key + " \"" + printable(*file) + "\" is refused: " + why, 0, 0,
            "refused: " + why};
    }
}

struct Installed {
    bool set = false;
    LoadedConf loaded;
    LoadedConf scratch;  // the defaults and the environment, while none is installed
};

Installed& installed() {
    static Installed state;
    return state;
}
}  // namespace

std::string SettingOrigin::text() const {
    switch (kind) {
    case FILE: return where;
    case ENVIRONMENT: return "environment " + where;
    default: return "default";
    }
}

SettingOrigin LoadedConf::origin(const std::string& section, const std::string& key) const {
    auto it = origins.find(section + "." + key);
    return it == origins.end() ? SettingOrigin{} : it->second;
}

std::vector<std::string> confPlaces(Environment environment) {
    std::vector<std::string> places;
    auto get = [&](const char* name) -> std::string {
        const char* v = environment ? environment(name) : nullptr;
        return v ? v : "";
    };
    if (std::string named = get("KORVEL_CONF"); !named.empty()) places.push_back(named);
    places.push_back("korvel.conf");
    if (std::string xdg = get("XDG_CONFIG_HOME"); !xdg.empty() && xdg[0] == '/')
        places.push_back(xdg + "/korvel/korvel.conf");
    else if (std::string home = get("HOME"); !home.empty())
        places.push_back(home + "/.config/korvel/korvel.conf");
    places.push_back("/etc/korvel/korvel.conf");
    return places;
}

LoadedConf readKorvelConf(const std::string& text, const std::string& file, Environment environment,
                          const std::vector<int>& lineOf) {
    auto lineAt = [&](int line) {
        if (lineOf.empty() || line < 1) return line;
        if (static_cast<size_t>(line) > lineOf.size()) return lineOf.back() + line - static_cast<int>(lineOf.size());
        return lineOf[static_cast<size_t>(line - 1)];
    };
    LoadedConf loaded;
    loaded.file = file;
    // What would run the library out of stack is refused before it reads.
    if (TomlDepthProblem deep = tomlDepthProblem(text); deep.line != 0)
        throw problemAt(file, lineAt(deep.line), deep.column, "not TOML: " + deep.what, "");
    toml::table root;
    try {
        root = toml::parse(text, std::string_view(file));
    } catch (const toml::parse_error& e) {
        const toml::source_position& at = e.source().begin;
        throw problemAt(file, lineAt(static_cast<int>(at.line)), static_cast<int>(at.column),
                        "not TOML: " + oneLine(std::string(e.description())), "");
    }
    std::vector<Problem> problems;
    auto note = [&](const toml::source_region& where, bool error, const std::string& what) {
        problems.push_back(
            {lineAt(static_cast<int>(where.begin.line)), static_cast<int>(where.begin.column), error, what});
    };
    for (auto&& [sectionKey, section] : root) {
        std::string name(sectionKey.str());
        bool known = std::any_of(settingEntries().begin(), settingEntries().end(),
                                 [&](const SettingEntry& e) { return e.section == name; });
        if (!known) {
            std::string likely = section.is_table() ? likelySection(name) : likelySetting("", name);
            note(sectionKey.source(), false,
                 "unknown " +
                     std::string(section.is_table() ? "section [" + printable(name) + "]"
                                                    : "key \"" + printable(name) + "\"") +
                     ", ignored" + (likely.empty() ? "" : "; did you mean " + likely + "?"));
            continue;
        }
        const toml::table* table = section.as_table();
        if (!table) {
            note(section.source(), true, "[" + name + "] must be a table of settings, not " + typeName(section));
            continue;
        }
        for (auto&& [key, value] : *table) {
            std::string keyName(key.str());
            const SettingEntry* e = findSetting(name, keyName);
            if (!e) {
                std::string likely = likelySetting(name, keyName);
                note(key.source(), false,
                     "unknown key \"" + printable(keyName) + "\" in [" + name + "], ignored" +
                         (likely.empty() ? "" : "; did you mean " + likely + "?"));
                continue;
            }
            if (std::string why = take(*e, value, loaded.conf); !why.empty()) {
                note(value.source(), true, why);
                continue;
            }
            loaded.origins[name + "." + keyName] = {
                SettingOrigin::FILE, file + ":" + std::to_string(lineAt(static_cast<int>(key.source().begin.line)))};
        }
    }
    std::sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        return std::tie(a.line, a.column) < std::tie(b.line, b.column);
    });
    for (const Problem& p : problems)
        if (p.error) throw problemAt(file, p.line, p.column, p.text, "");
    for (const Problem& p : problems) loaded.warnings.push_back(problemAt(file, p.line, p.column, p.text, "warning: "));
    applyEnvironment(loaded, environment);
    finish(loaded, environment);
    return loaded;
}

LoadedConf defaultKorvelConf(Environment environment) {
    LoadedConf loaded;
    applyEnvironment(loaded, environment);
    finish(loaded, environment);
    return loaded;
}

LoadedConf loadKorvelConf(Environment environment) {
    std::vector<std::string> places = confPlaces(environment);
    const char* named = environment ? environment("KORVEL_CONF") : nullptr;
    for (size_t i = 0; i < places.size(); ++i) {
        const std::string& path = places[i];
        bool byName = i == 0 && named && *named;
        // The file KORVEL_CONF names must be there: a typing error would otherwise pass unseen.
        if (!byName && !present(path)) continue;
        std::string text, why;
        struct stat st {};
        const std::string shown = printable(path) + (byName ? " (KORVEL_CONF)" : "");
        if (!readWhole(path, text, why, st))
            throw ConfProblem{"korvel: " + shown + ": cannot be read: " + why, 0, 0, "cannot be read: " + why};
        // The file read is the file judged: its status is the open file's.
        if (std::string distrust = printable(untrustedBecause(st, path)); !distrust.empty())
            throw ConfProblem{"korvel: " + shown + ": refused: " + distrust, 0, 0, "refused: " + distrust};
        LoadedConf loaded = readKorvelConf(text, path, environment);
        loaded.lookedAt.assign(places.begin(), places.begin() + static_cast<long>(i) + 1);
        refuseUntrustedFiles(loaded, environment);
        return loaded;
    }
    LoadedConf loaded = defaultKorvelConf(environment);
    loaded.lookedAt = places;
    refuseUntrustedFiles(loaded, environment);
    return loaded;
}

std::string settingsReport(const LoadedConf& loaded) {
    std::string out =
        "# korvel's settings: each with its value and where it came from (a file and\n"
        "# line, the environment, or the default). This text reads back as korvel.conf.\n";
    if (!loaded.file.empty()) {
        out += "# Read from " + printable(loaded.file) + ".\n";
    } else {
        out += "# No korvel.conf was found; looked for:";
        for (const std::string& place : loaded.lookedAt) out += " " + printable(place);
        out += "\n";
    }
    std::string section;
    for (const SettingEntry& e : settingEntries()) {
        if (e.section != section) {
            section = e.section;
            out += "\n[" + section + "]\n";
        }
        out += "# " + e.help + "\n";
        out += e.key + " = " + tomlValueText(e.get(loaded.conf)) + "  # " +
               printable(loaded.origin(e.section, e.key).text()) + "\n";
    }
    return out;
}

const LoadedConf& installedConf() {
    Installed& state = installed();
    if (state.set) return state.loaded;
    state.scratch = defaultKorvelConf([](const char* name) -> const char* { return std::getenv(name); });
    return state.scratch;
}

void installConf(const LoadedConf& loaded) {
    installed().loaded = loaded;
    installed().set = true;
}

void removeInstalledConf() {
    installed().set = false;
    installed().loaded = LoadedConf{};
}
