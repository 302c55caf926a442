#include "platform/linux/port_reason.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>

#include "platform/linux/emergency.h"
#include "platform/linux/terminal_style.h"

namespace {
std::map<int, std::string> openFailures;  // by COM port number
std::map<int, std::string> openTroubles;  // those of ports that were there but could not be had
std::map<int, std::string> missingLines;  // each one's line for a missing port, the system's reason in it
std::vector<std::string> hangUpFailures;

std::string portName(int port, const std::string& device, const std::string& canonical) {
    std::string s = "COM" + std::to_string(port) + " is " + device;
    if (!canonical.empty() && canonical != device) s += " (" + canonical + ")";
    return s;
}

std::string systemWords(int error) { return error ? std::string(std::strerror(error)) : "unknown error"; }

std::string holderText(const PortFailure& f) {
    if (!f.lockTrouble.empty()) return "it cannot be locked: " + f.lockTrouble;
    if (f.holder <= 0) return "in use by another program";
    std::string s = "held by process " + std::to_string(f.holder);
    if (!f.holderName.empty()) s += " (" + f.holderName + ")";
    if (!f.lockFile.empty()) s += ", according to " + f.lockFile;
    return s;
}
}  // namespace

PortStatus statusOfOpenError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
    case EIO:  // a serial driver's name with no port behind it
        return PortStatus::NO_DEVICE;
    case EACCES:
    case EPERM:
    case EROFS: return PortStatus::PERMISSION_DENIED;
    case EBUSY:  // another program's exclusive use
    case EWOULDBLOCK: return PortStatus::HELD;
    case ENOTTY: return PortStatus::NOT_SERIAL;
    default: return PortStatus::FAILED;
    }
}

std::string portFailureText(int port, const PortFailure& f) {
    return portName(port, f.device, f.canonical) + ": " + portStatusText(f);
}

std::string portStatusText(const PortFailure& f) {
    std::string s;
    switch (f.status) {
    case PortStatus::OK: return s + "ready";
    case PortStatus::NO_DEVICE: return s + "no such device";
    case PortStatus::PERMISSION_DENIED:
        if (f.group.empty() || f.group == "root")
            return s + "permission denied; the user needs read and write access to it";
        return s + "permission denied; add the user to the group " + f.group;
    case PortStatus::HELD: return s + holderText(f);
    case PortStatus::NOT_SERIAL: return s + "not a serial device";
    case PortStatus::CONFIG_FAILED:
        return s + "it would not take 1200 bit/s, 8 data bits, no parity, 1 stop bit (" + systemWords(f.error) + ")";
    case PortStatus::FAILED: return s + "it could not be opened (" + systemWords(f.error) + ")";
    }
    return s;
}

std::string hangUpFailureText(int port, const std::string& device, int error) {
    std::string cause = error ? " (" + systemWords(error) + ")" : "";
    return portName(port, device, "") + ": DTR and RTS could not be lowered" + cause +
           ", so the modem may not have hung up";
}

std::string processName(long pid) {
    if (pid <= 0) return "";
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

std::string deviceGroup(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "";
    struct group* g = ::getgrgid(st.st_gid);
    return g ? g->gr_name : "";
}

namespace {
// A signal's way out writes the same lines as the normal end; they are
// prepared whenever they change, since a signal handler cannot build them.
void prepareForSignal() { setEmergencyReport(consoleText(portFailureReport())); }
}  // namespace

void notePortFailure(int port, const PortFailure& failure) {
    if (failure.status == PortStatus::OK) {
        clearPortFailure(port);
        return;
    }
    openFailures[port] = portFailureText(port, failure);
    if (failure.status == PortStatus::NO_DEVICE) {
        openTroubles.erase(port);
        missingLines[port] = portName(port, failure.device, failure.canonical) + ": " + systemWords(failure.error);
    } else {
        openTroubles[port] = openFailures[port];
        missingLines[port] = openFailures[port];
    }
    prepareForSignal();
}

void notePortGone(int port, const std::string& device, int error) {
    openFailures[port] = portName(port, device, "") +
                         (error ? ": the device went away (" + systemWords(error) + ")" : ": the device hung up");
    openTroubles.erase(port);
    missingLines[port] = openFailures[port];
    prepareForSignal();
}

void clearPortFailure(int port) {
    openFailures.erase(port);
    openTroubles.erase(port);
    missingLines.erase(port);
    prepareForSignal();
}

std::string portTroubleLine(int port) {
    auto found = openTroubles.find(port);
    return found == openTroubles.end() ? "" : found->second;
}

void noteHangUpFailure(int port, const std::string& device, int error) {
    std::string line = hangUpFailureText(port, device, error);
    for (const auto& l : hangUpFailures)
        if (l == line) return;
    hangUpFailures.push_back(line);
    prepareForSignal();
}

std::string portMissingLine(int port) {
    auto found = missingLines.find(port);
    return found == missingLines.end() ? "" : found->second;
}

std::string portFailureReport() {
    std::string report;
    for (const auto& [port, line] : openFailures) report += "korvel: " + line + "\n";
    for (const auto& line : hangUpFailures) report += "korvel: " + line + "\n";
    return report;
}

void clearPortFailureReport() {
    openFailures.clear();
    openTroubles.clear();
    missingLines.clear();
    hangUpFailures.clear();
    prepareForSignal();
}
