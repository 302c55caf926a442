// The calls as --calls prints them: CSV a spreadsheet reads as it comes,
// JSON with the same keys, and a table whose text cannot move a terminal.
#include "platform/history/history_format.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/platform/history/history_test_support.h"

namespace {

// RFC 4180, read back: records of fields, quoted fields with doubled quotes
// and line ends inside them.
std::vector<std::vector<std::string>> readCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records(1);
    std::string field;
    bool quoted = false, inQuotes = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inQuotes) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty() && !quoted) {
            inQuotes = quoted = true;
        } else if (c == ',') {
            records.back().push_back(field);
            field.clear();
            quoted = false;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            records.back().push_back(field);
            field.clear();
            quoted = false;
            records.emplace_back();
            ++i;
        } else {
            EXPECT_NE(c, '\n') << "a bare line feed outside quotes";
            field += c;
        }
    }
    EXPECT_TRUE(field.empty() && records.back().empty()) << "the last record is not ended by CR LF";
    records.pop_back();
    return records;
}

std::vector<HistoryRow> awkwardRows() {
    HistoryRow quoted = callAt("2026-12-26T09:15:02", "5551234");
    quoted.id = 2;
    quoted.name = "SMITH, \"JJ\"\r\nline two \xc3\xa9\xe2\x82\xac";  // comma, quotes, a line end, é and €
    quoted.done = {"logged", "notify"};
    quoted.burst1 = 2.0049;
    HistoryRow bad = callAt("2026-12-26T09:00:00", "+441234567890");  // a number with a +, as it came
    bad.id = 1;
    bad.name = "=HYPERLINK(\"x\")\xff";  // a formula, and a byte that begins no character
    bad.listedName = "@SUM(A1)";
    bad.rings.reset();
    bad.callerIdOn = false;
    return {quoted, bad};
}

TEST(HistoryCsv, AHeaderOfTheKeysThenARecordACallQuotedAsRfc4180Says) {
    std::vector<std::vector<std::string>> records = readCsv(formatCalls(awkwardRows(), HistoryFormat::CSV));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], historyKeys());
    std::vector<std::string> first = {"time", "number", "name", "cadence", "rings", "done"};
    EXPECT_EQ(std::vector<std::string>(historyKeys().begin(), historyKeys().begin() + 6), first);
    auto field = [&](size_t record, const std::string& key) {
        size_t at = std::find(historyKeys().begin(), historyKeys().end(), key) - historyKeys().begin();
        return records[record].at(at);
    };
    EXPECT_EQ(field(1, "time"), "2026-12-26 09:15:02");  // as a spreadsheet reads a date and time
    EXPECT_EQ(field(1, "name"), "SMITH, \"JJ\"\r\nline two \xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(field(1, "done"), "logged notify");
    EXPECT_EQ(field(1, "rings"), "4");
    EXPECT_EQ(field(1, "burst1"), "2.00");
    EXPECT_EQ(field(1, "pause1"), "");  // not timed
    EXPECT_EQ(field(1, "caller_id_on"), "true");
    EXPECT_EQ(field(1, "time_utc"), "2026-12-26T09:15:02Z");
    EXPECT_EQ(field(1, "id"), "2");
    // A caller's text that a spreadsheet would run as a formula is shown as
    // text; a number with its + stays a number; a stray byte is U+FFFD.
    EXPECT_EQ(field(2, "number"), "+441234567890");
    EXPECT_EQ(field(2, "name"), "'=HYPERLINK(\"x\")\xef\xbf\xbd");
    EXPECT_EQ(field(2, "listed_name"), "'@SUM(A1)");
    EXPECT_EQ(field(2, "rings"), "");
    EXPECT_EQ(field(2, "caller_id_on"), "false");
}

TEST(HistoryJson, AnArrayOfObjectsWithTheSameKeys) {
    nlohmann::json calls = nlohmann::json::parse(formatCalls(awkwardRows(), HistoryFormat::JSON));
    ASSERT_TRUE(calls.is_array());
    ASSERT_EQ(calls.size(), 2u);
    std::vector<std::string> keys;
    for (auto& [key, value] : calls[0].items()) keys.push_back(key);
    std::vector<std::string> sorted = historyKeys();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);  // the parser sorts them
    EXPECT_EQ(calls[0]["name"], "SMITH, \"JJ\"\r\nline two \xc3\xa9\xe2\x82\xac");
    EXPECT_EQ(calls[0]["time"], "2026-12-26T09:15:02");
    EXPECT_EQ(calls[0]["done"], nlohmann::json::array({"logged", "notify"}));
    EXPECT_EQ(calls[0]["rings"], 4);
    EXPECT_EQ(calls[0]["burst1"], 2.0);
    EXPECT_TRUE(calls[0]["pause1"].is_null());
    EXPECT_EQ(calls[0]["caller_id_on"], true);
    // JSON keeps a text as it is, but only as UTF-8.
    EXPECT_EQ(calls[1]["name"], "=HYPERLINK(\"x\")\xef\xbf\xbd");
    EXPECT_TRUE(calls[1]["rings"].is_null());
    EXPECT_EQ(nlohmann::json::parse(formatCalls({}, HistoryFormat::JSON)), nlohmann::json::array());
    // The keys in the order of the CSV header.
    std::string text = formatCalls(awkwardRows(), HistoryFormat::JSON);
    size_t last = 0;
    for (const std::string& key : historyKeys()) {
        size_t at = text.find("\"" + key + "\":");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
}

TEST(HistoryTable, ColumnsForAPersonAndNoControlCharacter) {
    HistoryRow call = callAt("2026-12-26T09:15:02", "5551234");
    call.name = "M\xc3\xbcller\x1b[2J";  // an escape sequence in a name from outside
    call.done = {"logged", "notify"};
    HistoryRow quiet = callAt("2026-12-26T09:20:00", "", "", 2);
    quiet.done = {};
    HistoryRow stray;
    stray.entry = ENTRY_CALLER_ID;
    stray.timeLocal = "2026-12-26T09:30:00";
    stray.privacy = "out-of-area";
    EXPECT_EQ(formatCalls({stray, quiet, call}, HistoryFormat::TEXT),
              "time                 number       name        cadence  rings  done\n"
              "2026-12-26 09:30:00  out of area              -            -  caller ID without a call\n"
              "2026-12-26 09:20:00                           -            2  -\n"
              "2026-12-26 09:15:02  5551234      M\xc3\xbcller?[2J  LL           4  logged, notify\n");
}

}  // namespace
