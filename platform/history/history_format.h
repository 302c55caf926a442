// The calls of the history as korvel --calls prints them: a table for a
// person, CSV for a spreadsheet (a header row of the keys, RFC 4180 quoting,
// UTF-8), or JSON for a program (an array of objects with the same keys).
#pragma once

#include <string>
#include <vector>

#include "platform/history/history_row.h"

enum class HistoryFormat { TEXT, CSV, JSON };

// The keys of the CSV header and of each JSON object, in order.
const std::vector<std::string>& historyKeys();

std::string formatCalls(const std::vector<HistoryRow>& rows, HistoryFormat format);
// One row as an object of the JSON form, on one line without its end.
std::string formatRow(const HistoryRow& row);
