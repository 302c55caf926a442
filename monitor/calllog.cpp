#include "monitor/calllog.h"

#include <cctype>
#include <string_view>

#include "clock/clock.h"
#include "config/fileexists.h"
#include "config/settings.h"
#include "config/startup_options.h"
#include "monitor/cadence.h"
#include "monitor/call.h"
#include "monitor/call_screening.h"
#include "monitor/caller_text.h"
#include "monitor/monitor_record.h"
#include "platform/device_retry.h"
#include "platform/dos.h"
#include "text/numbers.h"

namespace {
int& callLogHandle = monitorRecord.callLogHandle;

// A file closed on the way to an error, which is what is reported.
void closeQuietly(int handle) {
    if (handle < 0) return;
    try {
        dos::fileClose(handle);
    } catch (const RuntimeError&) {
    }
}

// Copies a file's bytes to an open output file as they are.
void copyBytes(const std::string& from, int out, std::string& chunk) {
    int in = -1;
    retryDeviceIo([&] { in = dos::fileOpen(from, dos::FileMode::Input); });
    try {
        for (;;) {
            size_t n = 0;
            retryDeviceIo([&] { n = dos::fileRead(in, chunk.data(), chunk.size()); });
            if (n == 0) break;
            std::string bytes(chunk.data(), n);
            retryDeviceIo([&] { dos::fileWrite(out, bytes); });
        }
    } catch (const RuntimeError&) {
        closeQuietly(in);
        throw;
    }
    dos::fileClose(in);
}

// Copies every line of a file to an open output file, CR LF after each.
void copyLines(const std::string& from, int out, std::string& chunk) {
    int in = -1;
    retryDeviceIo([&] { in = dos::fileOpen(from, dos::FileMode::Input); });
    try {
        std::string pending;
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
    } catch (const RuntimeError&) {
        closeQuietly(in);
        throw;
    }
    dos::fileClose(in);
}

// The log's lines go onto the end of the archive by way of a new file that
// takes the archive's place only once it is whole and on the disk: a
// failure half way (a full disk) leaves archive and log as they were, so
// the next start does not add the same lines again.
void mergeIntoArchive(const std::string& log, const std::string& archive) {
    std::string target = dos::trueName(archive);
    std::string temp, chunk(4096, '\0');
    int out = -1;
    retryDeviceIo([&] { out = dos::fileCreateUnique(target, temp); });
    try {
        copyBytes(archive, out, chunk);
        copyLines(log, out, chunk);
        retryDeviceIo([&] { dos::fileCommit(out); });
        int handle = out;
        out = -1;
        dos::fileClose(handle);
        retryDeviceIo([&] { dos::fileReplace(temp, target); });
    } catch (const RuntimeError&) {
        closeQuietly(out);
        try {
            dos::fileDelete(temp);
        } catch (const RuntimeError&) {
        }
        throw;
    }
}
}  // namespace

std::string archiveName(const std::string& logFileName, const std::string& d) {
    constexpr std::string_view months = "123456789OND";
    int month = static_cast<int>(numericValue(d));
    std::string monthChar =
        month >= 1 && month <= 12 ? std::string(months.substr(static_cast<size_t>(month - 1), 1)) : "";
    return logFileName.substr(0, 3) + d.substr(8, 2) + monthChar + d.substr(3, 2) + ".LOG";
}

namespace {
bool sameName(std::string a, std::string b) {
    for (auto* s : {&a, &b})
        for (char& c : *s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return a == b;
}

// A log that is the configuration file, by any spelling, symbolic link or
// hard link, would take the call lines into the configuration, or delete it
// on a reset: it is refused before either file is touched. The names are
// compared too, for a configuration not yet saved.
void refuseConfigurationFile(const std::string& name) {
    const std::string& config = startupOptions.configFileName;
    if (sameName(dos::trueName(name), dos::trueName(config)) || dos::sameFile(name, config))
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
    if (settings.logFileMode == LOG_RESET && FileExists(name)) retryDeviceIo([&] { dos::fileDelete(name); });
    if (settings.logFileMode == LOG_SAVE && FileExists(name)) {
        std::string stamp;
        retryDeviceIo([&] { stamp = FileDateStamp(name); });
        std::string archive = inCallLogDirectory(archiveName(settings.logFileName, stamp));
        // A log whose name already is its archive name stays as it is:
        // appending it to itself would never end, and deleting it after
        // would lose the calls it holds.
        if (!sameName(archive, name)) {
            refuseConfigurationFile(archive);
            if (FileExists(archive)) {
                mergeIntoArchive(name, archive);
                retryDeviceIo([&] { dos::fileDelete(name); });
            } else {
                retryDeviceIo([&] { dos::fileRename(name, archive); });
            }
        }
    }
    retryDeviceIo([&] { callLogHandle = dos::fileOpen(name, dos::FileMode::Append); });
}

namespace {
void writeLogLine(const std::string& line) {
    retryDeviceIo([&] { dos::fileWrite(callLogHandle, line + "\r\n"); });
    // On the disk at once: a crash or a power cut loses no logged call.
    retryDeviceIo([&] { dos::fileCommit(callLogHandle); });
}
}  // namespace

// A call of one burst taken by answer-beep-hangup is always that; with
// every call logged, any other is incoming. A call the settings leave out
// of the log is still named, for the call command: by its ring count when
// the machine answered it.
CallKind kindOfCall(const Call& call, bool& logged) {
    int n = call.burstCount;
    bool abh = call.answered && n == 1;
    bool machine = n == settings.machineRings;
    // A call that call screening blocked, or would have, is logged whenever
    // there is a log: the log is where the lists are tried out. A blocked
    // call is an incoming one, never the answering machine's.
    bool screened = callBlocked(call) || callWouldBeBlocked(call);
    logged = settings.logAllCalls || ((abh || machine || screened) && settings.logMachineCalls);
    if (callBlocked(call)) return CallKind::INCOMING;
    if (abh) return CallKind::ANSWER_BEEP_HANGUP;
    if (machine && !settings.logAllCalls) return CallKind::ANSWERING_MACHINE;
    return CallKind::INCOMING;
}

std::string logTimeNow() { return SystemDateText() + " at " + SystemTimeText().substr(0, 5); }

std::string logTimeOf(const std::string& isoTime) {
    if (isoTime.size() < 16) return logTimeNow();
    return isoTime.substr(5, 2) + "-" + isoTime.substr(8, 2) + "-" + isoTime.substr(0, 4) + " at " +
           isoTime.substr(11, 5);
}

std::string callLogLine(const Call& call, const std::string& when) {
    bool logged = false;
    CallKind kind = kindOfCall(call, logged);
    const int n = call.burstCount;
    std::string label = cadenceLabel(call.cadence);
    std::string line;
    switch (kind) {
    case CallKind::ANSWER_BEEP_HANGUP: line = "A-B-H Call " + label + " on " + when; break;
    case CallKind::INCOMING: line = "Incoming Call " + label + numberText(n) + "rings on " + when; break;
    case CallKind::ANSWERING_MACHINE:
        line = "Answering Machine Call " + label + numberText(n) + "rings on " + when;
        break;
    }
    return line + callerLogText(call.caller, listedName(call)) + screeningLogText(call);
}

void logCall(const Call& call) {
    bool logged = false;
    kindOfCall(call, logged);
    if (!logged || callLogHandle < 0) return;
    writeLogLine(callLogLine(call, logTimeNow()));
}

// At the time the call was taken note of, so that no clock is read for it.
void sayCallLine(const Call& call, const std::string& heardAt) {
    dos::screenNotice(dos::NoticeLevel::NOTICE, "korvel: " + callLogLine(call, logTimeOf(heardAt)));
}

// Without the log open, its line keeps to what came, reading no clock.
void logCallerWithoutCall(const CallerId& caller) {
    std::string text = callerLogText(caller);
    if (text.empty()) return;
    if (callLogHandle < 0) {
        dos::screenNotice(dos::NoticeLevel::NOTICE, "korvel: Caller ID without a call" + text);
        return;
    }
    std::string line = "Caller ID without a call on " + logTimeNow() + text;
    dos::screenNotice(dos::NoticeLevel::NOTICE, "korvel: " + line);
    writeLogLine(line);
}

void closeCallLog() {
    if (callLogHandle < 0) return;
    int handle = callLogHandle;
    callLogHandle = -1;
    dos::fileClose(handle);
}
