// korvel --calls: the words it takes, and one clear line for any other.
#include "platform/history/calls_option.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/platform/history/history_test_support.h"

namespace {

TEST(CallsWords, TheFiltersAndTheForm) {
    struct Case {
        std::vector<std::string> words;
        HistoryQuery query;
        HistoryFormat format;
    } cases[] = {
        {{}, {}, HistoryFormat::TEXT},
        {{"--since", "2026-12-25", "--until", "2026-12-25"},
         {"2026-12-25T00:00:00", "2026-12-25T23:59:59", "", "", 0},
         HistoryFormat::TEXT},
        {{"--since=2026-12-25T09:30", "--until=2026-12-25 10:15:30"},
         {"2026-12-25T09:30:00", "2026-12-25T10:15:30", "", "", 0},
         HistoryFormat::TEXT},
        {{"--until", "2026-12-25T09:30"}, {"", "2026-12-25T09:30:59", "", "", 0}, HistoryFormat::TEXT},
        {{"--number", "555*", "--cadence", "ss", "--limit", "20", "--format", "csv"},
         {"", "", "555*", "SS", 20},
         HistoryFormat::CSV},
        {{"--format=json", "--number=5551234"}, {"", "", "5551234", "", 0}, HistoryFormat::JSON},
    };
    for (const Case& c : cases) {
        CallsRequest request;
        std::string error;
        ASSERT_TRUE(parseCallsWords(c.words, request, error)) << error;
        EXPECT_EQ(request.query.since, c.query.since) << error;
        EXPECT_EQ(request.query.until, c.query.until);
        EXPECT_EQ(request.query.number, c.query.number);
        EXPECT_EQ(request.query.cadence, c.query.cadence);
        EXPECT_EQ(request.query.limit, c.query.limit);
        EXPECT_EQ(request.format, c.format);
        EXPECT_FALSE(request.import);
    }
    CallsRequest request;
    std::string error;
    ASSERT_TRUE(parseCallsWords({"--import", "TOLVERN.LOG", "-odd name.LOG"}, request, error));
    EXPECT_TRUE(request.import);
    EXPECT_EQ(request.files, (std::vector<std::string>{"TOLVERN.LOG", "-odd name.LOG"}));
}

TEST(CallsWords, AnythingElseIsOneClearLine) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--since", "2026-02-30"}, "--since takes a date, YYYY-MM-DD or YYYY-MM-DDTHH:MM, not \"2026-02-30\""},
        {{"--until", "yesterday"}, "--until takes a date, YYYY-MM-DD or YYYY-MM-DDTHH:MM, not \"yesterday\""},
        {{"--since", "2026-12-25T24:00"},
         "--since takes a date, YYYY-MM-DD or YYYY-MM-DDTHH:MM, not \"2026-12-25T24:00\""},
        {{"--since", "2026-12-25T9:30"},
         "--since takes a date, YYYY-MM-DD or YYYY-MM-DDTHH:MM, not \"2026-12-25T9:30\""},
        {{"--since"}, "--since wants a value"},
        {{"--since", "2026-12-26", "--until", "2026-12-25"}, "--since is later than --until"},
        {{"--cadence", "LS"}, "--cadence takes LL, SS or SL, not \"LS\""},
        {{"--limit", "0"}, "--limit takes a whole number from 1 up, not \"0\""},
        {{"--limit", "ten"}, "--limit takes a whole number from 1 up, not \"ten\""},
        {{"--limit", "-5"}, "--limit takes a whole number from 1 up, not \"-5\""},
        {{"--format", "xml"}, "--format takes text, csv or json, not \"xml\""},
        {{"--number", ""}, "--number takes a number or a pattern with * and ?, not \"\""},
        {{"--number", "555\x1b"}, "--number takes a number or a pattern with * and ?, not \"555?\""},
        {{"--limit", "5", "--limit", "6"}, "--limit is given twice"},
        {{"today"}, "--calls takes no \"today\" (see korvel --help)"},
        {{"--probe"}, "--calls takes no \"--probe\" (see korvel --help)"},
        {{"--import"}, "--import wants the call logs to read"},
        {{"--limit", "5", "--import", "A.LOG"}, "--import reads call logs and takes no other option (--limit)"},
    };
    for (const auto& [words, says] : cases) {
        CallsRequest request;
        std::string error;
        EXPECT_FALSE(parseCallsWords(words, request, error)) << says;
        EXPECT_EQ(error, says);
    }
}

// What a run writes, read back from files in place of the standard streams.
struct Outcome {
    int code;
    std::string out, err;
};
Outcome run(const CallsRequest& request, const std::string& database) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    int code = runCalls(request, database, out, err);
    auto text = [](std::FILE* f) {
        std::string s;
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
        std::fclose(f);
        return s;
    };
    return {code, text(out), text(err)};
}

TEST(CallsRun, TheCallsOrWhyThereAreNone) {
    std::string dir = historyScratch();
    Outcome off = run({}, "");
    EXPECT_EQ(off.code, 1);
    EXPECT_EQ(off.err, "korvel: the call history is off: korvel.conf's [history] database is \"\"\n");
    Outcome none = run({}, dir + "/calls.sqlite");
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.err, "korvel: " + dir + "/calls.sqlite: no call history there yet\n");
    {
        HistoryDatabase db(dir + "/calls.sqlite", HistoryDatabase::Mode::READ_WRITE);
        db.insert({callAt("2026-12-26T09:15:02", "5551234")});
    }
    Outcome empty = run(
        [] {
            CallsRequest r;
            r.query.cadence = "SS";
            return r;
        }(),
        dir + "/calls.sqlite");
    EXPECT_EQ(empty.code, 0);
    EXPECT_EQ(empty.out, "no calls\n");
    CallsRequest json;
    json.format = HistoryFormat::JSON;
    Outcome calls = run(json, dir + "/calls.sqlite");
    EXPECT_EQ(calls.code, 0);
    EXPECT_NE(calls.out.find("\"number\": \"5551234\""), std::string::npos) << calls.out;
    EXPECT_EQ(calls.err, "");
}

TEST(CallsRun, AnImportSaysWhatItAddedAndWhatItLeftOut) {
    std::string dir = historyScratch();
    writeBytes(
        dir + "/TOLVERN.LOG",
        "Incoming Call LL 4 rings on 12-22-2026 at 09:30\r\nnonsense\r\nA-B-H Call SS on 12-22-2026 at 10:00\r\n");
    CallsRequest request;
    request.import = true;
    request.files = {dir + "/TOLVERN.LOG", dir + "/MISSING.LOG"};
    Outcome first = run(request, dir + "/state/calls.sqlite");
    EXPECT_EQ(first.code, 1);  // something was left out
    EXPECT_EQ(first.out, dir + "/TOLVERN.LOG: 2 calls, 2 added\n");
    EXPECT_EQ(first.err, "korvel: " + dir + "/TOLVERN.LOG:2: not a line of a call log, left out: nonsense\n" +
                             "korvel: " + dir + "/MISSING.LOG: cannot be read: No such file or directory\n");
    request.files = {dir + "/TOLVERN.LOG"};
    Outcome again = run(request, dir + "/state/calls.sqlite");
    EXPECT_EQ(again.out, dir + "/TOLVERN.LOG: 2 calls, 0 added, 2 already in the history\n");
}

}  // namespace
