#include "monitor/calllog.h"

#include <cctype>
#include <string_view>

#include "clock/clock.h"
#include "config/configfile.h"
#include "config/settings.h"
#include "monitor/cadence.h"
#include "monitor/call_command.h"
#include "monitor/monitor.h"
#include "platform/dos.h"
#include "shell/errors.h"
#include "shell/fileexists.h"
#include "shell/program_state.h"
#include "shell/startup.h"

namespace {
int& logHandle = programState.callLogHandle;

// Appends every line of `from` to `to`, CR LF after each.
void appendLines(const std::string& from, const std::string& to) {
    int in = -1, out = -1;
    retryDeviceIo([&] { in = dos::fileOpen(from, dos::FileMode::Input); });
    retryDeviceIo([&] { out = dos::fileOpen(to, dos::FileMode::Append); });
    std::string pending, chunk(4096, '\0');
    bool afterCr = false;
    for (;;) {
        size_t n = 0;
        retryDeviceIo([&] { n = dos::fileRead(in, chunk.data(), chunk.size()); });
        if (n == 0) break;
        std::string lines;
        for (size_t i = 0; i < n; ++i) {
            char c = chunk[i];
            if (afterCr && c == '\n') {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (c == '\r') {
                lines += pending + "\r\n";
                pending.clear();
            } else {
                pending += c;
            }
        }
        if (!lines.empty()) retryDeviceIo([&] { dos::fileWrite(out, lines); });
    }
    if (!pending.empty()) retryDeviceIo([&] { dos::fileWrite(out, pending + "\r\n"); });
    dos::fileClose(in);
    dos::fileClose(out);
}
}  // namespace

std::string archiveName(const std::string& logFileName, const std::string& d) {
    constexpr std::string_view months = "123456789OND";
    int month = static_cast<int>(numericValue(d));
    std::string monthChar = month >= 1 && month <= 12 ? std::string(months.substr(static_cast<size_t>(month - 1), 1)) : "";
    return logFileName.substr(0, 3) + d.substr(8, 2) + monthChar + d.substr(3, 2) + ".LOG";
}

namespace {
bool sameName(std::string a, std::string b) {
    for (auto* s : {&a, &b})
        for (char& c : *s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return a == b;
}

// A log under the configuration file's name, by any spelling or link, would
// take the call lines into the configuration, or delete it on a reset: it is
// refused before either file is touched.
void refuseConfigurationFile(const std::string& name) {
    if (sameName(dos::trueName(name), dos::trueName(startupOptions.configFileName)))
        raiseError(ERR_PATH_FILE_ACCESS);
}
}  // namespace

std::string inCallLogDirectory(const std::string& name) {
    const std::string& directory = dos::machineSettings().files.callLogDirectory;
    // A name with a directory of its own is taken as it is.
    if (directory.empty() || name.find_first_of("/\\") != std::string::npos) return name;
    return directory + (directory.back() == '/' ? "" : "/") + name;
}

void prepareCallLog() {
    const std::string name = inCallLogDirectory(settings.logFileName);
    refuseConfigurationFile(name);
    if (settings.logFileMode == 1 && FileExists(name)) retryDeviceIo([&] { dos::fileDelete(name); });
    if (settings.logFileMode == 2 && FileExists(name)) {
        std::string stamp;
        retryDeviceIo([&] { stamp = FileDateStamp(name); });
        std::string archive = inCallLogDirectory(archiveName(settings.logFileName, stamp));
        // A log whose name already is its archive name stays as it is:
        // appending it to itself would never end, and deleting it after
        // would lose the calls it holds.
        if (!sameName(archive, name)) {
            refuseConfigurationFile(archive);
            if (FileExists(archive)) {
                appendLines(name, archive);
                retryDeviceIo([&] { dos::fileDelete(name); });
            } else {
                retryDeviceIo([&] { dos::fileRename(name, archive); });
            }
        }
    }
    retryDeviceIo([&] { logHandle = dos::fileOpen(name, dos::FileMode::Append); });
}

namespace {
// The call as its log line names it. A call of one burst taken by
// answer-beep-hangup is always that; with every call logged, any other is
// incoming. A call the settings leave out of the log is still named, for
// the call command: by its ring count when the machine answered it.
CallKind kindOfCall(int n, bool& logged) {
    bool abh = monitorState.abhActive && n == 1;
    bool machine = n == settings.machineRings;
    logged = settings.logAllCalls || ((abh || machine) && settings.logMachineCalls);
    if (abh) return CallKind::ANSWER_BEEP_HANGUP;
    if (machine && !settings.logAllCalls) return CallKind::ANSWERING_MACHINE;
    return CallKind::INCOMING;
}
}  // namespace

void logCall(int n, int cadence) {
    bool logged = false;
    CallKind kind = kindOfCall(n, logged);
    // Every call, logged or not, goes to the call command, which never holds up monitoring.
    announceCall(kind, cadence, n);
    if (!logged || logHandle < 0) return;
    std::string label = cadenceLabel(cadence);
    std::string when = SystemDateText() + " at " + SystemTimeText().substr(0, 5);
    std::string line;
    switch (kind) {
    case CallKind::ANSWER_BEEP_HANGUP:
        line = "A-B-H Call " + label + " on " + when;
        break;
    case CallKind::INCOMING:
        line = "Incoming Call " + label + numberText(n) + "rings on " + when;
        break;
    case CallKind::ANSWERING_MACHINE:
        line = "Answering Machine Call " + label + numberText(n) + "rings on " + when;
        break;
    }
    retryDeviceIo([&] { dos::fileWrite(logHandle, line + "\r\n"); });
    // On the disk at once: a crash or a power cut loses no logged call.
    retryDeviceIo([&] { dos::fileCommit(logHandle); });
}

void closeCallLog() {
    if (logHandle < 0) return;
    int handle = logHandle;
    logHandle = -1;
    dos::fileClose(handle);
}
