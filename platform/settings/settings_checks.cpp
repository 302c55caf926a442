#include "platform/settings/settings_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/settings/settings_registry.h"

namespace {

// ---- the setting a mistyped name means ------------------------------------------

// As names are compared: case aside, and '_' or a blank for '-'.
std::string folded(const std::string& name) {
    std::string out;
    for (unsigned char c : name) out += c == '_' || c == ' ' ? '-' : static_cast<char>(std::tolower(c));
    return out;
}

// The letters to change, insert, remove or swap with a neighbour to make
// one name of the other.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// How far a name typed is from a name of the table, or NOT_NEAR: the same
// name folded is 0; its first words, whole, 1 ("password" for
// "password-file"); a few letters wrong count each, up to a third of the
// shorter name and at least one, but none in a name of one or two letters,
// where one letter wrong makes any name of another.
constexpr size_t NOT_NEAR = SIZE_MAX;
size_t nearness(const std::string& typed, const std::string& known) {
    std::string a = folded(typed), b = folded(known);
    if (a == b) return 0;
    if (!a.empty() && b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == '-') return 1;
    size_t shorter = std::min(a.size(), b.size());
    if (shorter < 3) return NOT_NEAR;
    size_t distance = editDistance(a, b);
    size_t allowed = std::max<size_t>(1, shorter / 3);
    return distance <= allowed ? distance : NOT_NEAR;
}

// ---- what the machine shows of a setting ------------------------------------------

bool hasBlank(const std::string& s) { return s.find_first_of(" \t") != std::string::npos; }

std::string currentDirectory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : ".";
}

// "words.log" is looked for from the current directory: the message says which.
std::string lookedFor(const std::string& path) {
    return !path.empty() && path[0] == '/' ? "" : " (looked for in " + currentDirectory() + ")";
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether `path` is a file this user may run.
bool runnable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The command as the call command is started: a name without a directory
// is looked up in PATH, anything else is taken as it is.
std::string commandProblem(const std::string& command, Environment environment) {
    const std::string script =
        ": a command is run as a program with no shell and takes no arguments, so put the command and its words in "
        "a script and name the script";
    if (command.find('/') == std::string::npos) {
        const char* path = environment ? environment("PATH") : nullptr;
        std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
        for (size_t at = 0; at <= dirs.size();) {
            size_t end = dirs.find(':', at);
            if (end == std::string::npos) end = dirs.size();
            std::string dir = dirs.substr(at, end - at);
            if (runnable((dir.empty() ? "." : dir) + "/" + command)) return "";
            at = end + 1;
        }
        if (hasBlank(command)) return "holds a blank" + script;
        return "is no program found in PATH (" + dirs + "): give the program's full path";
    }
    struct stat st {};
    if (::stat(command.c_str(), &st) != 0) {
        if (hasBlank(command)) return "holds a blank" + script;
        return "is not there" + lookedFor(command) + ": give the full path of a program";
    }
    if (S_ISDIR(st.st_mode)) return "is a directory: give the full path of a program";
    if (!S_ISREG(st.st_mode)) return "is not a program file: give the full path of a program";
    if (::access(command.c_str(), X_OK) != 0)
        return std::string("cannot be run (") + std::strerror(errno) + "): make it executable, chmod +x " + command;
    return "";
}

// A broker's host that holds a port or a URL: the host and port it means.
std::string hostProblem(const std::string& host) {
    std::string rest = host;
    bool url = false;
    if (size_t scheme = rest.find("://"); scheme != std::string::npos) {
        url = true;
        rest.erase(0, scheme + 3);
        if (size_t path = rest.find('/'); path != std::string::npos) rest.erase(path);
    }
    std::string name = rest, port;
    auto digits = [](const std::string& s) {
        return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
    };
    if (!rest.empty() && rest[0] == '[') {
        // An IPv6 address in brackets, perhaps with a port after them.
        size_t close = rest.find(']');
        if (close != std::string::npos) {
            name = rest.substr(1, close - 1);
            if (rest.size() > close + 1 && rest[close + 1] == ':')
                port = rest.substr(close + 2);
            else if (!url)
                return "holds brackets: set host = \"" + name + "\"";
        }
    } else if (std::count(rest.begin(), rest.end(), ':') == 1) {
        // More than one colon is an IPv6 address, which holds no port.
        size_t colon = rest.find(':');
        name = rest.substr(0, colon);
        port = rest.substr(colon + 1);
    }
    if (!port.empty() && !digits(port)) return "";
    std::string fix = "set host = \"" + name + "\"" + (port.empty() ? "" : " and port = " + port);
    if (url) return "is a URL, but the host is a name or an address alone: " + fix;
    if (!port.empty()) return "holds a port: " + fix;
    return "";
}

// What a file setting needs of the file it names.
enum class Need {
    READ,       // a file read (a password, a certificate, a scenario)
    WRITE,      // a file added to, made where it is not there yet
    DIRECTORY,  // a directory files are written in
    DEVICE,     // the device of a COM port
    LIST,       // a screening list, which korvel makes on the first edit
    CONFIGURATION,
};

std::string fileProblem(const std::string& path, Need need) {
    struct stat st {};
    bool there = ::stat(path.c_str(), &st) == 0;
    int error = errno;
    std::string where = lookedFor(path);
    switch (need) {
    case Need::READ:
    case Need::CONFIGURATION:
    case Need::LIST:
        if (!there) {
            if (error != ENOENT && error != ENOTDIR)
                return std::string("cannot be looked at (") + std::strerror(error) + ")";
            if (need == Need::LIST)
                return "is not there" + where +
                       ": no caller is on the list until it is made (korvel --block and korvel --allow make it)";
            if (need == Need::CONFIGURATION)
                return "is not there" + where +
                       ": korvel would run on the defaults; save one there with Configure, or copy one there";
            return "is not there" + where + ": name a file that is";
        }
        if (S_ISDIR(st.st_mode)) return "is a directory: name a file";
        if (::access(path.c_str(), R_OK) != 0)
            return std::string("cannot be read (") + std::strerror(errno) + "): let korvel's user read it";
        return "";
    case Need::WRITE:
        if (there) {
            if (S_ISDIR(st.st_mode)) return "is a directory: name a file in it";
            if (::access(path.c_str(), W_OK) != 0)
                return std::string("cannot be written (") + std::strerror(errno) + "): let korvel's user write it";
            return "";
        }
        if (struct stat dir{}; ::stat(directoryOf(path).c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
            return "is in a directory that is not there (" + directoryOf(path) + "): make it, or name a file elsewhere";
        return "";
    case Need::DIRECTORY:
        if (!there) return "is not there" + where + ": make it (mkdir), or name one that is";
        if (!S_ISDIR(st.st_mode)) return "is not a directory: name one";
        return "";
    case Need::DEVICE:
        if (!there)
            return "is not there: plug the modem in, or name its device (korvel --ports lists the serial ports)";
        if (!S_ISCHR(st.st_mode)) return "is not a device: name the modem's serial device (korvel --ports lists them)";
        return "";
    }
    return "";
}

struct FileSetting {
    const char* section;
    const char* key;
    Need need;
};
const FileSetting FILE_SETTINGS[] = {
    {"ports", "COM1", Need::DEVICE},
    {"ports", "COM2", Need::DEVICE},
    {"ports", "COM3", Need::DEVICE},
    {"ports", "COM4", Need::DEVICE},
    {"ports", "sim-line-log", Need::WRITE},
    {"line", "words-log", Need::WRITE},
    {"screening", "block-list", Need::LIST},
    {"screening", "allow-list", Need::LIST},
    {"files", "configuration", Need::CONFIGURATION},
    {"files", "call-log-directory", Need::DIRECTORY},
    {"mqtt", "password-file", Need::READ},
    {"mqtt", "tls-ca-file", Need::READ},
};

}  // namespace

std::string likelySetting(const std::string& section, const std::string& key) {
    size_t best = NOT_NEAR;
    const SettingEntry* found = nullptr;
    for (const SettingEntry& e : settingEntries()) {
        size_t near = nearness(key, e.key);
        if (near == NOT_NEAR) continue;
        // Its own section wins a tie; the table's order decides the rest.
        bool own = e.section == section, foundOwn = found && found->section == section;
        if (!found || near < best || (near == best && own && !foundOwn)) {
            best = near;
            found = &e;
        }
    }
    if (!found) return "";
    return found->section == section ? found->key : found->name();
}

std::string likelySection(const std::string& section) {
    size_t best = NOT_NEAR;
    std::string found;
    for (const SettingEntry& e : settingEntries()) {
        size_t near = nearness(section, e.section);
        if (near >= best) continue;
        best = near;
        found = "[" + e.section + "]";
    }
    return found;
}

std::vector<std::string> settingsWarnings(const LoadedConf& loaded, Environment environment) {
    std::vector<std::string> warnings;
    auto warn = [&](const SettingEntry& e, const std::string& problem) {
        if (problem.empty()) return;
        std::string value = tomlValueText(e.get(loaded.conf));
        warnings.push_back("korvel: " + loaded.origin(e.section, e.key).where + ": warning: " + e.name() + " " + value +
                           " " + problem);
    };
    auto set = [&](const SettingEntry& e) { return loaded.origin(e.section, e.key).kind != SettingOrigin::DEFAULT; };
    for (const SettingEntry& e : settingEntries()) {
        if (!set(e) || e.kind != SettingKind::TEXT) continue;
        std::string value = std::get<std::string>(e.get(loaded.conf));
        if (value.empty()) continue;
        if (e.section == "call-command" && e.key == "command") warn(e, commandProblem(value, environment));
        if (e.section == "mqtt" && e.key == "host") warn(e, hostProblem(value));
        for (const FileSetting& f : FILE_SETTINGS) {
            if (e.section != f.section || e.key != f.key) continue;
            // A simulated line's scenario file is read; a device is opened.
            if (f.need == Need::DEVICE && value.rfind("sim:", 0) == 0)
                warn(e, fileProblem(value.substr(4), Need::READ));
            else
                warn(e, fileProblem(value, f.need));
        }
    }
    return warnings;
}
