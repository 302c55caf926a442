// The simulated telephone line of a scenario file: what is on each COM port,
// the cadences and busy numbers, and the line's scripted events. The reader
// knows the whole shape of the file (comments, `file` and `config` ... `end`
// blocks, `start`, `at TIME`, `until`), so that one file serves a whole
// simulated run and the line alone: the directives and events that are not
// the line's go to the caller, or are passed by.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "line/sim_comports.h"
#include "line/sim_date_time.h"

// Every time of a scenario falls within this many days of its start: far
// more than any run needs, and far from where its microseconds overflow.
constexpr int SCENARIO_LONGEST_RUN_DAYS = 1000;

struct ScenarioError : std::runtime_error {
    int line;
    ScenarioError(int line, const std::string& message);
};

struct ScenarioEvent {
    long long at;      // microseconds after the start
    std::string kind;  // key, click, move, show, screen, attrs; call, bursts, caller, dialtone, unplug, plug
    std::vector<std::string> words;  // the event's arguments
    int line;                        // where it stands in the scenario file
};

struct LineScript {
    std::map<int, bool> modems;           // COM port -> silent; none given: COM1, answering
    bool modemsGiven = false;             // a `modem` directive was there
    std::map<int, double> modemLateness;  // COM port -> seconds its replies come late
    std::vector<int> ports;               // ports that exist with nothing on them
    std::map<std::string, std::vector<double>> cadences;
    std::vector<std::string> busyNumbers;
    std::vector<ScenarioEvent> events;     // call, bursts, caller, dialtone, unplug, plug
    std::map<int, ModemSetup> modemKinds;  // COM port -> what kind of modem (RI, caller-ID form)
    bool callerIdFirst = false;            // caller ID comes before the first ring, not between the rings
    SimDateTime start;                     // the date and time the events count from (for caller ID)
};

// A directive or an event that is not the line's: for `at`, the event; for
// `file` or `config`, the lines of its block.
struct ScriptEntry {
    std::string directive;
    std::string text;                // the rest of the line exactly as typed (after one blank)
    std::vector<std::string> words;  // the rest split into words
    int line = 0;
    ScenarioEvent event{};           // directive "at"
    std::vector<std::string> block;  // directives "file" and "config", and the event "file"
};

struct ScriptFile {
    SimDateTime start;
    long long until = 24LL * 3600 * 1000000;  // microseconds after the start
    LineScript line;
};

// Checks and keeps an entry that is not the line's; raises ScenarioError
// for a bad one. Entries come in the order of the file.
using OtherEntry = std::function<void(const ScriptEntry&)>;

// startAt, when given, stands for the start: every `start` directive is then
// ignored (the line in real time counts from the present). Without `other`
// the entries that are not the line's are passed by; an unknown directive or
// event is an error either way.
ScriptFile readScript(const std::string& text, const SimDateTime* startAt = nullptr, const OtherEntry& other = {});
ScriptFile loadScript(const std::string& path, const SimDateTime* startAt = nullptr, const OtherEntry& other = {});

// Reads at most `limit` bytes of a regular file into `text`. Its type is
// looked at before it is opened, and it is opened without waiting, so a
// FIFO, a device or a directory given by mistake is refused and never
// hangs the reader nor wakes a device.
struct TextFileRead {
    enum Result { READ, CUT, DIRECTORY, NOT_REGULAR, FAILED } result = READ;  // CUT: more than `limit` bytes
    int error = 0;                                                            // FAILED: the system's error number
};
TextFileRead readTextFile(const std::string& path, size_t limit, std::string& text);

// Splits an event line into words, keeping a double-quoted text as one word (with its quotes).
std::vector<std::string> splitWords(const std::string& text, int line);
// YYYY-MM-DD and HH:MM:SS, or a ScenarioError.
SimDateTime scriptDateTime(const std::string& date, const std::string& time, int line);
// A whole number of the file, or a ScenarioError naming `what`.
int scriptInteger(const std::string& text, int line, const char* what);

// The caller of a `call` event's words from `from` (from NUMBER ["NAME"],
// or withheld KIND; then garbled, or nothing), or of a `caller` event's
// words; a ScenarioError for bad words.
SimCaller scriptCaller(const std::vector<std::string>& words, size_t from, int line);

// What is on the COM ports of the line.
LineSetup lineSetup(const LineScript& script);
// For a scenario that COMn names in the environment: a scenario with no
// `modem` directive has its modem on that port rather than on COM1.
LineSetup lineSetupForPort(const LineScript& script, int port);
// Schedules the line events on the clock; event times count from the clock's 0.
void scheduleLineEvents(const LineScript& script, LineClock& clock, SimComPorts& ports);
