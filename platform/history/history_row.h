// One row of the call history: a call, or caller ID that came with no call,
// with everything korvel knew of it. The database (history_database.h)
// stores it, the outlet (history_outlet.h) puts it together from the call
// service's reports, and the import (history_import.h) from call-log lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What a row is.
constexpr const char* ENTRY_CALL = "call";
constexpr const char* ENTRY_CALLER_ID = "caller-id";  // caller ID that came with no call

// Where a row came from.
constexpr const char* SOURCE_MONITORING = "monitoring";
constexpr const char* SOURCE_IMPORT = "import";

struct HistoryRow {
    long long id = 0;  // the database's number for it; 0 until stored
    std::string entry = ENTRY_CALL;
    std::string timeLocal;         // "2026-12-26T09:15:02": the local date and time korvel took note of it
    std::string timeUtc;           // "2026-12-26T14:15:02Z": the same moment in UTC
    std::optional<int> utcOffset;  // seconds east of UTC then
    std::string ringingBeganUtc;   // when its first burst came, "...Z"; "" when not known
    std::optional<int> port;       // the COM port, 1 to 4
    std::string kind;              // "incoming", "answering-machine", "answer-beep-hangup"; "" for caller ID alone
    std::string cadence;           // "LL", "SS", "SL"; "" when not known
    std::optional<int> rings;      // its bursts
    std::string heardBy;           // "indicator" or "words"; "" when not known
    // The first burst, the pause after it and the second burst, in seconds.
    std::optional<double> burst1, pause1, burst2;
    std::optional<bool> callerIdOn;  // whether caller ID was asked of the modem
    // The caller as caller ID told it (UTF-8), and why the number is missing
    // ("private", "out-of-area", "anonymous").
    std::string number, name, privacy;
    std::string listedName;  // the allow list's name for the caller
    // What call screening decided: "blocked", "allowed", "none"; "" when it said nothing.
    std::string screening, screeningEntry, screeningText;
    bool screeningLogOnly = false;
    // What was done with it, in order: "logged", "answer-beep-hangup",
    // "private-forwarding", "notify", "blocked", ...
    std::vector<std::string> done;
    std::string source = SOURCE_MONITORING;
    std::string importKey;  // what makes an imported line one call; "" for monitoring

    bool operator==(const HistoryRow&) const = default;
};
