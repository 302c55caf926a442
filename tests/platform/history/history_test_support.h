// What the history's tests share: a scratch folder, a second connection of
// their own to a history file, and rows of calls to write.
#pragma once

#include <sqlite3.h>

#include <ostream>
#include <string>

#include "platform/history/history_row.h"

// A fresh scratch folder named after the running test.
std::string historyScratch();

// A connection of the test's own, as another program would hold one.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& path);
    ~OtherConnection();
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;
    // Runs statements; their first result's first column, "" for none.
    std::string run(const std::string& sql);

private:
    sqlite3* db_ = nullptr;
};

// A call as monitoring writes it, at that local time (UTC, offset 0).
HistoryRow callAt(const std::string& timeLocal, const std::string& number = "", const std::string& cadence = "LL",
                  int rings = 4);

void writeBytes(const std::string& path, const std::string& bytes);

// A row as a failing test shows it: its fields as CSV gives them.
void PrintTo(const HistoryRow& row, std::ostream* out);
