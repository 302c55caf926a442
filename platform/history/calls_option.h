// korvel --calls: the calls of the history, newest first, with filters and
// in a form for a person, a spreadsheet or a program; and --calls --import,
// which reads call logs into the history. Taken only as the first argument.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/history/history_database.h"
#include "platform/history/history_format.h"

constexpr const char* CALLS_OPTION = "--calls";

bool isCallsOption(const std::string& firstArgument);

struct CallsRequest {
    HistoryQuery query;
    HistoryFormat format = HistoryFormat::TEXT;
    bool import = false;
    std::vector<std::string> files;  // to import
};

// The words after --calls. False for anything else, with the message for
// standard error in `error` (one line, without "korvel: ").
bool parseCallsWords(const std::vector<std::string>& words, CallsRequest& request, std::string& error);

// A date of --since or --until: YYYY-MM-DD, YYYY-MM-DDTHH:MM or
// YYYY-MM-DDTHH:MM:SS (a blank for the T), as the local time's text of the
// history ("2026-12-26T00:00:00"); the parts left out are the start of the
// day or minute, or for `endOfIt` its end. "" for a text of no such form.
std::string callsDate(const std::string& text, bool endOfIt);

// Runs the request on the history at `databasePath` ("" when it is off),
// the calls on `out`, what went wrong on `err`; the exit code: 0, or 1
// when the history could not be read or written, or an import left
// something out.
int runCalls(const CallsRequest& request, const std::string& databasePath, std::FILE* out, std::FILE* err);
