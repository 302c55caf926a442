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

#include "platform/settings/settings_checks.h"
#include "platform/settings/settings_registry.h"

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

// The user's own folder of korvel's settings: $XDG_CONFIG_HOME/korvel, or
// ~/.config/korvel; "" when the environment names neither.
std::string userSettingsFolder(Environment environment) {
    auto get = [&](const char* name) -> std::string {
        const char* v = environment ? environment(name) : nullptr;
        return v ? v : "";
    };
    if (std::string xdg = get("XDG_CONFIG_HOME"); !xdg.empty() && xdg[0] == '/') return xdg + "/korvel";
    if (std::string home = get("HOME"); !home.empty()) return home + "/.config/korvel";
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
void finish(LoadedConf& loaded, Environment environment) {
    if (loaded.conf.mqtt.clientId.empty()) loaded.conf.mqtt.clientId = "korvel-" + hostName();
    placeScreeningLists(loaded, environment);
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

// Reads the whole file; false with errno set when it cannot be read.
bool readWhole(const std::string& path, std::string& text, std::string& why) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a plain file";
        ::close(fd);
        return false;
    }
    if (st.st_size > LARGEST_FILE) {
        why = "it is larger than 1 MiB";
        ::close(fd);
        return false;
    }
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > static_cast<size_t>(LARGEST_FILE)) {
            why = "it is larger than 1 MiB";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

// Whether anything is there by that name (a file that cannot be read is still found, and said).
bool present(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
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
        if (!readWhole(path, text, why)) {
            throw ConfProblem{
                "korvel: " + printable(path) + (byName ? " (KORVEL_CONF)" : "") + ": cannot be read: " + why, 0, 0,
                "cannot be read: " + why};
        }
        LoadedConf loaded = readKorvelConf(text, path, environment);
        loaded.lookedAt.assign(places.begin(), places.begin() + static_cast<long>(i) + 1);
        return loaded;
    }
    LoadedConf loaded = defaultKorvelConf(environment);
    loaded.lookedAt = places;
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
