#include "platform/linux/port_survey.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/linux/port_reason.h"
#include "platform/linux/uucp_lock.h"

namespace {
// A wrong reply is shown up to this many characters.
constexpr size_t REPLY_SHOWN = 40;

std::string readProcLocks() {
    std::ifstream in("/proc/locks");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The reply as one line: control bytes and quotes escaped, a long one cut.
std::string shownReply(const std::string& reply) {
    std::string s;
    for (unsigned char c : reply) {
        if (s.size() >= REPLY_SHOWN) return s + "...";
        if (c == '\r')
            s += "\\r";
        else if (c == '\n')
            s += "\\n";
        else if (c == '"' || c == '\\')
            s += std::string("\\") + static_cast<char>(c);
        else if (c < ' ' || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s;
}

std::string comName(int port) { return "COM" + std::to_string(port); }

constexpr unsigned TTY_MAJOR = 5;  // /dev/tty, /dev/console and /dev/ptmx
constexpr unsigned PTY_SLAVE_FIRST_MAJOR = 136, PTY_SLAVE_LAST_MAJOR = 143;

// Whether a character device is a terminal line: its class in sysfs says
// so without opening it. Pseudo-terminal slaves have no entry there; a
// device that has none otherwise (no sysfs) is asked, opened without
// waiting and without becoming anybody's terminal.
bool terminalDevice(const std::string& path, const struct stat& st) {
    unsigned major = ::major(st.st_rdev), minor = ::minor(st.st_rdev);
    if (major == TTY_MAJOR && minor == 2) return false;  // the pseudo-terminal multiplexer
    if (major >= PTY_SLAVE_FIRST_MAJOR && major <= PTY_SLAVE_LAST_MAJOR) return true;
    char entry[64];
    std::snprintf(entry, sizeof entry, "/sys/dev/char/%u:%u/subsystem", major, minor);
    char target[PATH_MAX];
    ssize_t n = ::readlink(entry, target, sizeof target - 1);
    if (n > 0) {
        std::string cls(target, static_cast<size_t>(n));
        return cls.size() >= 4 && cls.compare(cls.size() - 4, 4, "/tty") == 0;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES || errno == EPERM;  // not to be told; the access line says why
    bool tty = ::isatty(fd) == 1;
    ::close(fd);
    return tty;
}

std::vector<std::string> procStats() {
    std::vector<std::string> stats;
    DIR* proc = ::opendir("/proc");
    if (!proc) return stats;
    while (dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (std::getline(in, line)) stats.push_back(line);
    }
    ::closedir(proc);
    return stats;
}

std::string reasonText(const PortSurvey& s) {
    if (s.target.named) return s.target.setBy.empty() ? "KORVEL_" + comName(s.port) : s.target.setBy;
    if (s.target.kind == ComTarget::NONE)
        return s.port >= 1 ? "no " + ordinal(s.port) + " serial port found" : "no such port";
    return "the " + ordinal(s.port) + " serial port found";
}

std::string accessText(const PortSurvey& s) {
    if (s.mayOpen) return "may be opened";
    if (s.group.empty() || s.group == "root") return "may not be opened (the user needs read and write access)";
    return "may not be opened (add the user to the group " + s.group + ")";
}

std::string lockText(const PortSurvey& s) {
    if (!s.lockTrouble.empty()) return "cannot be locked: " + s.lockTrouble;
    if (s.holder <= 0) return "not locked";
    std::string t = "locked by process " + std::to_string(s.holder);
    if (!s.holderName.empty()) t += " (" + s.holderName + ")";
    if (!s.lockFile.empty()) t += " in " + s.lockFile;
    return t;
}

std::string deviceState(const PortSurvey& s) {
    if (!s.exists) return "does not exist";
    if (!s.characterDevice || !s.terminal) return "exists, not a serial device";
    if (s.controllingTerminal) return "exists, the terminal of whichever process opens it, not a serial line";
    if (s.session > 0) {
        std::string t = "exists, the terminal of session " + std::to_string(s.session);
        if (!s.sessionName.empty()) t += " (" + s.sessionName + ")";
        return t + ", not a free serial line";
    }
    return "exists, " + accessText(s) + ", " + lockText(s);
}

std::string simState(const PortSurvey& s) {
    if (!s.exists) return "simulated line, its file does not exist";
    if (!s.regularFile) return "simulated line, its file is not a regular file";
    if (!s.mayOpen) return "simulated line, its file cannot be read";
    return "simulated line";
}

std::string probeText(const ProbeOutcome& p) {
    std::string limit = std::to_string(static_cast<int>(PROBE_SECONDS)) + " seconds";
    switch (p.result) {
    case ProbeOutcome::NOT_PROBED: return "";
    case ProbeOutcome::ANSWERED: return "; modem answers OK";
    case ProbeOutcome::NO_ANSWER:
        if (p.reply.empty()) return "; no answer to AT within " + limit;
        return "; no OK to AT within " + limit + ", it sent \"" + shownReply(p.reply) + "\"";
    case ProbeOutcome::NOT_OPENED: return "; could not be opened: " + p.reason;
    case ProbeOutcome::FAILED: return "; the probe failed: " + p.reason;
    }
    return "";
}
}  // namespace

std::string ordinal(int n) {
    int tens = n % 100, units = n % 10;
    const char* suffix = "th";
    if (tens < 11 || tens > 13) {
        if (units == 1)
            suffix = "st";
        else if (units == 2)
            suffix = "nd";
        else if (units == 3)
            suffix = "rd";
    }
    return std::to_string(n) + suffix;
}

long lockHolderInProcLocks(const std::string& procLocks, unsigned major, unsigned minor, unsigned long inode) {
    std::istringstream lines(procLocks);
    for (std::string line; std::getline(lines, line);) {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:05:117 0 EOF"; a waiter's line has "->" and holds nothing.
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.size() < 6 || w[1] == "->") continue;
        unsigned ma, mi;
        unsigned long ino;
        char end;
        if (std::sscanf(w[5].c_str(), "%x:%x:%lu%c", &ma, &mi, &ino, &end) != 3) continue;
        if (ma != major || mi != minor || ino != inode) continue;
        long pid = std::strtol(w[4].c_str(), nullptr, 10);
        if (pid > 0) return pid;
    }
    return 0;
}

std::string stableDeviceName(const std::string& canonical, const std::string& directory) {
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return "";
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string link = directory + "/" + name;
        char target[PATH_MAX];
        if (::realpath(link.c_str(), target) && canonical == target) return link;
    }
    return "";
}

PortSurvey surveyComPort(int port) {
    PortSurvey s;
    s.port = port;
    s.target = comTarget(port);
    const std::string& path = s.target.path;
    if (s.target.kind == ComTarget::SIM) {
        struct stat st;
        s.exists = ::stat(path.c_str(), &st) == 0;
        s.regularFile = s.exists && S_ISREG(st.st_mode);
        s.mayOpen = ::access(path.c_str(), R_OK) == 0;
        return s;
    }
    if (s.target.kind != ComTarget::DEVICE) return s;
    char canonical[PATH_MAX];
    struct stat st;
    if (!::realpath(path.c_str(), canonical) || ::stat(canonical, &st) != 0) return s;
    s.exists = true;
    s.canonical = canonical;
    s.characterDevice = S_ISCHR(st.st_mode);
    if (!s.characterDevice) return s;
    s.terminal = terminalDevice(canonical, st);
    if (!s.terminal) return s;
    s.controllingTerminal = ::major(st.st_rdev) == TTY_MAJOR && ::minor(st.st_rdev) == 0;
    if (s.controllingTerminal) return s;
    // A line that is some session's terminal (a login, a shell's pty) is
    // in use as a terminal, not free for a modem.
    s.session = sessionOfTerminal(procStats(), ::major(st.st_rdev), ::minor(st.st_rdev));
    if (s.session > 0) {
        s.sessionName = processName(s.session);
        return s;
    }
    // The rights of the user the program runs as, whatever it was started by.
    s.mayOpen = ::faccessat(AT_FDCWD, canonical, R_OK | W_OK, AT_EACCESS) == 0;
    if (!s.mayOpen) s.group = deviceGroup(canonical);
    s.holder = uucpLockHolder(canonical, s.lockFile, &s.lockTrouble);
    if (s.holder == 0) {
        s.lockFile.clear();
        s.holder = lockHolderInProcLocks(readProcLocks(), ::major(st.st_dev), ::minor(st.st_dev), st.st_ino);
    }
    s.holderName = processName(s.holder);
    std::string stable = stableDeviceName(s.canonical);
    if (stable != path) s.stableName = stable;
    return s;
}

long sessionOfTerminal(const std::vector<std::string>& stats, unsigned major, unsigned minor) {
    for (const auto& line : stats) {
        // The command name may hold blanks and parentheses: the fields go on after its last ")".
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state;
        long ppid, pgrp, session, tty;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld %ld %ld", &state, &ppid, &pgrp, &session, &tty) != 5)
            continue;
        unsigned ttyMajor = static_cast<unsigned>((tty >> 8) & 0xfff);
        unsigned ttyMinor = static_cast<unsigned>((tty & 0xff) | ((tty >> 12) & 0xfff00));
        if (tty != 0 && ttyMajor == major && ttyMinor == minor && session > 0) return session;
    }
    return 0;
}

bool surveyClear(const PortSurvey& s) {
    switch (s.target.kind) {
    case ComTarget::DEVICE:
        return s.exists && s.characterDevice && s.terminal && !s.controllingTerminal && s.session <= 0 && s.mayOpen &&
               s.holder <= 0 && s.lockTrouble.empty();
    case ComTarget::SIM: return s.exists && s.regularFile && s.mayOpen;
    case ComTarget::NONE: return false;
    }
    return false;
}

bool portUsable(const PortSurvey& s) {
    return surveyClear(s) && (s.probe.result == ProbeOutcome::NOT_PROBED || s.probe.result == ProbeOutcome::ANSWERED);
}

std::string portSurveyLine(const PortSurvey& s) {
    std::string line = comName(s.port) + "  ";
    switch (s.target.kind) {
    case ComTarget::NONE: return line + "none  (" + reasonText(s) + ")";
    case ComTarget::SIM: line += "sim:" + s.target.path + "  (" + reasonText(s) + ")  " + simState(s); break;
    case ComTarget::DEVICE:
        line += s.target.path;
        if (!s.canonical.empty() && s.canonical != s.target.path) line += " -> " + s.canonical;
        line += "  (" + reasonText(s) + ")  " + deviceState(s);
        if (!s.stableName.empty()) line += "; stable name " + s.stableName;
        break;
    }
    return line + probeText(s.probe);
}

std::string configuredPortLine(int port, const std::string& from, bool usable) {
    return "configured: " + comName(port) + " (" + from + "): " + (usable ? "usable" : "not usable");
}

int reportComPorts(int configuredPort, const std::string& configuredFrom, bool probe, const ProbeClock& clock,
                   std::FILE* out) {
    std::vector<int> ports = {1, 2, 3, 4};
    if (configuredPort < 1 || configuredPort > 4) ports.push_back(configuredPort);
    bool usable = false;
    bool written = true;
    for (int port : ports) {
        PortSurvey s = surveyComPort(port);
        if (probe && surveyClear(s)) s.probe = probeComPort(port, clock);
        if (port == configuredPort) usable = portUsable(s);
        // Each line as soon as it is known: a probe takes a moment.
        written = std::fprintf(out, "%s\n", portSurveyLine(s).c_str()) >= 0 && std::fflush(out) == 0 && written;
    }
    written = std::fprintf(out, "%s\n", configuredPortLine(configuredPort, configuredFrom, usable).c_str()) >= 0 &&
              std::fflush(out) == 0 && written;
    if (!written) {
        std::perror("korvel: standard output");
        return 1;
    }
    return usable ? 0 : 1;
}
