// The call logs korvel wrote, read into the history: every form of line the
// call log has (a call heard, one the answering machine took, one that
// answer-beep-hangup answered, caller ID without a call), with the caller
// or without. Each line is added once: importing a file again, its archive
// holding the same lines, or a log of calls that monitoring also wrote to
// the history adds nothing.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/history/history_database.h"
#include "platform/history/history_row.h"

// The row of one line of a call log (without its line end, in the code
// page the log is written in); nothing for a line of no form it writes.
// The row's importKey is the line's text.
std::optional<HistoryRow> readCallLogLine(const std::string& line);

struct ImportReport {
    std::string file;
    int calls = 0, callerIds = 0;                            // the lines read as each
    int added = 0, alreadyThere = 0;                         // of those
    std::vector<std::pair<int, std::string>> notUnderstood;  // line number and text (UTF-8, no control character)
    std::string problem;                                     // why the file could not be read; "" when it was
};
// Reads the file into the history, in one transaction. Throws HistoryError
// when the database cannot take it (nothing of the file is added then).
ImportReport importCallLog(HistoryDatabase& db, const std::string& file);
