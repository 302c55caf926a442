/*
 * Gives the history tests a scratch folder, a raw SQLite connection, ready-made rows and file
 * contents, and a readable form of a row for failure messages. The connection bypasses
 * HistoryDatabase and lives as long as its object, so a test can take a lock with BEGIN IMMEDIATE
 * in one run and release it with COMMIT in a later one.
 */
#include "tests/platform/history/history_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/history/history_format.h"
#include "tests/support/sim_fixture.h"

std::string historyScratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return scratchDirectory(std::string("history.") + info->test_suite_name() + "." + info->name());
}

OtherConnection::OtherConnection(const std::string& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK) << path;
}

OtherConnection::~OtherConnection() { sqlite3_close(db_); }

std::string OtherConnection::run(const std::string& sql) {
    // sqlite3_exec calls back once for each result row of every statement in the text. The flag,
    // not an empty value, marks the first as found, so an empty first result is kept too.
    struct First {
        std::string value;
        bool taken = false;
    } first;
    char* message = nullptr;
    int rc = sqlite3_exec(
        db_, sql.c_str(),
        [](void* out, int columns, char** values, char**) {
            auto* seen = static_cast<First*>(out);
            if (!seen->taken && columns > 0) {
                // SQL NULL arrives as a null pointer, which std::string cannot be built from.
                seen->value = values[0] ? values[0] : "";
                seen->taken = true;
            }
            // Anything but 0 would make SQLite abort the remaining statements.
            return 0;
        },
        &first, &message);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
    sqlite3_free(message);
    return first.value;
}

HistoryRow callAt(const std::string& timeLocal, const std::string& number, const std::string& cadence, int rings) {
    HistoryRow row;
    row.timeLocal = timeLocal;
    row.timeUtc = timeLocal + "Z";
    row.utcOffset = 0;
    row.kind = "incoming";
    row.cadence = cadence;
    row.rings = rings;
    row.number = number;
    row.callerIdOn = !number.empty();
    row.done = {"logged"};
    return row;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void PrintTo(const HistoryRow& row, std::ostream* out) {
    std::string csv = formatCalls({row}, HistoryFormat::CSV);
    *out << csv.substr(csv.find("\r\n") + 2) << " key " << row.importKey;
}
