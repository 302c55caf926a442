// The call logs read into the history: every form of line the program
// writes, with and without the caller, each added once however often a
// file, its archive or the calls monitoring wrote meet it again.
#include "platform/history/history_import.h"

#include <gtest/gtest.h>

#include <time.h>

#include <cstdlib>

#include "config/settings.h"
#include "monitor/call.h"
#include "monitor/calllog.h"
#include "platform/sim/sim_platform.h"
#include "shell/startup.h"
#include "tests/platform/history/history_test_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sim_fixture.h"

namespace {

struct LineCase {
    const char* line;
    const char* entry;
    const char* kind;
    const char* cadence;
    std::optional<int> rings;
    const char* timeLocal;
    const char* number;
    const char* name;
    const char* privacy;
    std::vector<std::string> done;
};

TEST(CallLogLines, EveryFormTheLogWritesIsRead) {
    const std::vector<std::string> logged = {"logged"}, answered = {"logged", "answer-beep-hangup"}, none = {};
    const LineCase cases[] = {
        {"Incoming Call LL 4 rings on 05-07-1993 at 09:05", "call", "incoming", "LL", 4, "1993-05-07T09:05:00", "", "",
         "", logged},
        {"Incoming Call  2 rings on 05-07-1993 at 09:05", "call", "incoming", "", 2, "1993-05-07T09:05:00", "", "", "",
         logged},  // no cadence known
        {"Incoming Call SS 12 rings on 12-31-2050 at 23:59", "call", "incoming", "SS", 12, "2050-12-31T23:59:00", "",
         "", "", logged},
        {"Answering Machine Call SL 4 rings on 02-29-2028 at 00:00", "call", "answering-machine", "SL", 4,
         "2028-02-29T00:00:00", "", "", "", logged},
        {"A-B-H Call SS on 05-07-1993 at 21:40", "call", "answer-beep-hangup", "SS", 1, "1993-05-07T21:40:00", "", "",
         "", answered},
        {"A-B-H Call  on 05-07-1993 at 21:40", "call", "answer-beep-hangup", "", 1, "1993-05-07T21:40:00", "", "", "",
         answered},
        // With caller ID: the number, the name, or why the number is missing.
        {"Incoming Call LL 2 rings on 12-22-2026 at 09:30 from 5551234 (SMITH JOHN)", "call", "incoming", "LL", 2,
         "2026-12-22T09:30:00", "5551234", "SMITH JOHN", "", logged},
        {"Incoming Call LL 2 rings on 12-22-2026 at 09:30 from 5551234", "call", "incoming", "LL", 2,
         "2026-12-22T09:30:00", "5551234", "", "", logged},
        {"Answering Machine Call LL 4 rings on 12-22-2026 at 09:30 from private", "call", "answering-machine", "LL", 4,
         "2026-12-22T09:30:00", "", "", "private", logged},
        {"Incoming Call LL 2 rings on 12-22-2026 at 09:30 from out of area", "call", "incoming", "LL", 2,
         "2026-12-22T09:30:00", "", "", "out-of-area", logged},
        {"A-B-H Call LL on 12-22-2026 at 09:30 from anonymous (ACME)", "call", "answer-beep-hangup", "LL", 1,
         "2026-12-22T09:30:00", "", "ACME", "anonymous", answered},
        {"Incoming Call LL 2 rings on 12-22-2026 at 09:30 from unknown number (ACME LTD)", "call", "incoming", "LL", 2,
         "2026-12-22T09:30:00", "", "ACME LTD", "", logged},
        // A name with parentheses of its own, and one in the code page (M\x81ller).
        {"Incoming Call LL 2 rings on 12-22-2026 at 09:30 from 5551234 (SMITH (HOME))", "call", "incoming", "LL", 2,
         "2026-12-22T09:30:00", "5551234", "SMITH (HOME)", "", logged},
        {"Incoming Call LL 2 rings on 12-22-2026 at 09:30 from 5551234 (M\x81ller)", "call", "incoming", "LL", 2,
         "2026-12-22T09:30:00", "5551234", "M\xc3\xbcller", "", logged},
        {"Caller ID without a call on 12-22-2026 at 09:31 from 5550002 (STRAY)", "caller-id", "", "", std::nullopt,
         "2026-12-22T09:31:00", "5550002", "STRAY", "", none},
        {"Caller ID without a call on 12-22-2026 at 09:31 from private", "caller-id", "", "", std::nullopt,
         "2026-12-22T09:31:00", "", "", "private", none},
    };
    for (const LineCase& c : cases) {
        std::optional<HistoryRow> row = readCallLogLine(c.line);
        ASSERT_TRUE(row) << c.line;
        EXPECT_EQ(row->entry, c.entry) << c.line;
        EXPECT_EQ(row->kind, c.kind) << c.line;
        EXPECT_EQ(row->cadence, c.cadence) << c.line;
        EXPECT_EQ(row->rings, c.rings) << c.line;
        EXPECT_EQ(row->timeLocal, c.timeLocal) << c.line;
        EXPECT_EQ(row->number, c.number) << c.line;
        EXPECT_EQ(row->name, c.name) << c.line;
        EXPECT_EQ(row->privacy, c.privacy) << c.line;
        EXPECT_EQ(row->done, c.done) << c.line;
        EXPECT_EQ(row->source, SOURCE_IMPORT) << c.line;
        // Caller ID was on where the line names a caller; otherwise it is not known.
        EXPECT_EQ(row->callerIdOn,
                  std::string(c.line).find(" from ") != std::string::npos ? std::optional(true) : std::nullopt)
            << c.line;
    }
}

// What call screening made of a call follows its caller on the line, and
// a name may hold the same words.
TEST(CallLogLines, ScreeningAfterTheCallerIsReadApart) {
    const std::string at = "Incoming Call LL 1 rings on 01-03-2027 at 21:04 from ";
    struct Case {
        const char* tail;
        const char* number;
        const char* name;
        const char* screening;
        bool logOnly;
        const char* reason;
    };
    const Case cases[] = {
        {"5550100 (WARRANTY DEPT) blocked (car warranty)", "5550100", "WARRANTY DEPT", "blocked", false,
         "car warranty"},
        {"5550100 blocked (car warranty)", "5550100", "", "blocked", false, "car warranty"},
        {"5550100 blocked", "5550100", "", "blocked", false, ""},
        {"private blocked (no-caller-id)", "", "", "blocked", false, "no-caller-id"},
        {"5550100 (SMITH (HOME)) would have been blocked (prefix 555)", "5550100", "SMITH (HOME)", "blocked", true,
         "prefix 555"},
        {"5550100 would have been blocked", "5550100", "", "blocked", true, ""},
        // The words inside a name are the name's.
        {"5550100 (JO blocked) blocked", "5550100", "JO blocked", "blocked", false, ""},
        {"5550100 (A blocked (B))", "5550100", "A blocked (B)", "", false, ""},
        {"5550100 (A would have been blocked)", "5550100", "A would have been blocked", "", false, ""},
    };
    for (const Case& c : cases) {
        std::string line = at + c.tail;
        std::optional<HistoryRow> row = readCallLogLine(line);
        ASSERT_TRUE(row) << line;
        EXPECT_EQ(row->number, c.number) << line;
        EXPECT_EQ(row->name, c.name) << line;
        EXPECT_EQ(row->screening, c.screening) << line;
        EXPECT_EQ(row->screeningLogOnly, c.logOnly) << line;
        EXPECT_EQ(row->screeningText, c.reason) << line;
        std::vector<std::string> done = {"logged"};
        if (std::string(c.screening) == "blocked" && !c.logOnly) done.emplace_back("blocked");
        EXPECT_EQ(row->done, done) << line;
    }
}

TEST(CallLogLines, LinesOfNoFormAreNotRead) {
    for (const char* line : {
             "",
             "Incoming Call LL 4 rings on 05-07-1993",           // no time
             "Incoming Call XX 4 rings on 05-07-1993 at 09:05",  // no such cadence
             "Incoming Call LL rings on 05-07-1993 at 09:05",    // no count
             "Incoming Call LL 4 rings on 13-07-1993 at 09:05",  // no 13th month
             "Incoming Call LL 4 rings on 02-30-1993 at 09:05",  // no 30 February
             "Incoming Call LL 4 rings on 05-07-1993 at 24:00",
             "Incoming Call LL 4 rings on 05-07-1993 at 09:05 to 5551234",
             "Incoming Call LL 4 rings on 05-07-1993 at 09:05 from ",
             "Caller ID without a call on 05-07-1993 at 09:05",  // caller ID of nothing
             "incoming call LL 4 rings on 05-07-1993 at 09:05",
             " Incoming Call LL 4 rings on 05-07-1993 at 09:05",
         })
        EXPECT_FALSE(readCallLogLine(line)) << line;
    // No log writes a line of kilobytes, whatever a caller's name.
    std::string huge =
        "Incoming Call LL 4 rings on 05-07-1993 at 09:05 from 5551234 (" + std::string(100000, 'N') + ")";
    EXPECT_FALSE(readCallLogLine(huge));
}

// The local time of a line is a moment in UTC by the time zone then.
TEST(CallLogLines, TheLocalTimeIsAMomentByTheTimeZone) {
    std::optional<HistoryRow> winter, summer;
    {
        // North America's eastern time, in the rule's own words (no zone files needed).
        ScopedEnv zone;
        zone.set("TZ", "EST5EDT,M3.2.0,M11.1.0");
        tzset();
        winter = readCallLogLine("Incoming Call LL 4 rings on 12-22-2026 at 09:30");
        summer = readCallLogLine("Incoming Call LL 4 rings on 07-04-2026 at 09:30");
    }
    tzset();
    ASSERT_TRUE(winter && summer);
    EXPECT_EQ(winter->timeUtc, "2026-12-22T14:30:00Z");
    EXPECT_EQ(winter->utcOffset, -5 * 3600);
    EXPECT_EQ(summer->timeUtc, "2026-07-04T13:30:00Z");
    EXPECT_EQ(summer->utcOffset, -4 * 3600);
}

class CallLogImport : public ::testing::Test {
protected:
    void SetUp() override {
        dir = historyScratch();
        db = std::make_unique<HistoryDatabase>(dir + "/calls.sqlite", HistoryDatabase::Mode::READ_WRITE);
    }
    ImportReport import(const std::string& name, const std::string& bytes) {
        writeBytes(dir + "/" + name, bytes);
        return importCallLog(*db, dir + "/" + name);
    }
    std::string dir;
    std::unique_ptr<HistoryDatabase> db;
};

const std::string LOG =
    "Incoming Call LL 4 rings on 12-22-2026 at 09:30 from 5551234 (SMITH JOHN)\r\n"
    "Incoming Call LL 4 rings on 12-22-2026 at 09:30 from 5551234 (SMITH JOHN)\r\n"  // a second call that minute
    "A-B-H Call SS on 12-22-2026 at 21:40\r\n"
    "\r\n"
    "Caller ID without a call on 12-22-2026 at 21:41 from private\r\n"
    "Forwarding was on here\r\n" +
    std::string("\x0e\x1b") + std::string(300, '=') + "\r\n";

TEST_F(CallLogImport, AFileImportedTwiceAddsNothingTheSecondTime) {
    ImportReport first = import("TOLVERN.LOG", LOG);
    EXPECT_EQ(first.problem, "");
    EXPECT_EQ(first.calls, 3);
    EXPECT_EQ(first.callerIds, 1);
    EXPECT_EQ(first.added, 4);
    EXPECT_EQ(first.alreadyThere, 0);
    ASSERT_EQ(first.notUnderstood.size(), 2u);
    EXPECT_EQ(first.notUnderstood[0], (std::pair<int, std::string>{6, "Forwarding was on here"}));
    // Of a long line its start, and no control character.
    EXPECT_EQ(first.notUnderstood[1], (std::pair<int, std::string>{7, "??" + std::string(98, '=') + "..."}));
    ImportReport second = importCallLog(*db, dir + "/TOLVERN.LOG");
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(second.alreadyThere, 4);
    EXPECT_EQ(db->count(), 4);
    // The two calls of one minute are two rows.
    HistoryQuery smith;
    smith.number = "5551234";
    EXPECT_EQ(db->query(smith).size(), 2u);
}

// A log kept under its dated name holds the lines it had, and later ones;
// line ends of any kind, and a DOS end-of-file mark, read alike.
TEST_F(CallLogImport, TheLogAndItsArchiveAddEachCallOnce) {
    import("TOLVERN.LOG",
           "Incoming Call LL 4 rings on 12-22-2026 at 09:30\r\n"
           "Incoming Call SS 2 rings on 12-22-2026 at 10:00\r\n");
    ImportReport archive = import("TOL26O22.LOG",
                                  "Incoming Call SL 1 rings on 12-21-2026 at 08:00\n"
                                  "Incoming Call LL 4 rings on 12-22-2026 at 09:30\r"
                                  "Incoming Call SS 2 rings on 12-22-2026 at 10:00\r\n"
                                  "Incoming Call SS 2 rings on 12-22-2026 at 11:00\r\n\x1a");
    EXPECT_EQ(archive.calls, 4);
    EXPECT_EQ(archive.added, 2);
    EXPECT_EQ(archive.alreadyThere, 2);
    EXPECT_TRUE(archive.notUnderstood.empty());
    EXPECT_EQ(db->count(), 4);
}

// A call monitoring wrote to the history, and logged, is the log's line of it.
TEST_F(CallLogImport, ACallMonitoringWroteIsNotAddedAgain) {
    HistoryRow monitored = callAt("2026-12-22T09:30:41", "5551234", "LL", 4);
    HistoryRow unlogged = callAt("2026-12-22T10:00:12", "", "SS", 2);
    unlogged.done = {};
    HistoryRow stray;
    stray.entry = ENTRY_CALLER_ID;
    stray.timeLocal = "2026-12-22T21:41:30";
    stray.timeUtc = "2026-12-22T21:41:30Z";
    stray.privacy = "private";
    // Monitoring keeps a number as it came; the log, its first 20 characters.
    HistoryRow longNumber = callAt("2026-12-22T11:05:09", "0044201234567890123456", "SL", 3);
    db->insert({monitored, unlogged, stray, longNumber});
    ImportReport r = import("TOLVERN.LOG",
                            "Incoming Call LL 4 rings on 12-22-2026 at 09:30 from 5551234 (SMITH JOHN)\r\n"
                            "Incoming Call LL 4 rings on 12-22-2026 at 09:30 from 5551234 (SMITH JOHN)\r\n"
                            "Incoming Call SS 2 rings on 12-22-2026 at 10:00\r\n"
                            "Incoming Call SL 3 rings on 12-22-2026 at 11:05 from 00442012345678901234\r\n"
                            "Incoming Call SL 3 rings on 12-22-2026 at 11:05 from 0044201234567890123\r\n"
                            "Caller ID without a call on 12-22-2026 at 21:41 from private\r\n");
    // The first line is the monitored call; the second is a call of its
    // own; a call the log left out is no line of it; the long number's line
    // is its call, and one of a number shorter than the log's cut is
    // another; the caller ID is the one written.
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(r.alreadyThere, 3);
    EXPECT_EQ(db->count(), 7);
}

TEST_F(CallLogImport, AFileThatCannotBeReadIsSaidAndAddsNothing) {
    ImportReport r = importCallLog(*db, dir + "/NONE.LOG");
    EXPECT_EQ(r.problem, "No such file or directory");
    EXPECT_EQ(db->count(), 0);
}

// The lines the program itself writes, read back: the table above stays
// the log's own.
class LogWrittenAndRead : public SimTest {};

TEST_F(LogWrittenAndRead, TheProgramsOwnLinesComeBackAsTheirCalls) {
    SimPlatform::Config c;
    c.start = {2026, 12, 22, 9, 30, 0};
    start(c);
    setDefaultSettings();
    settings.logAllCalls = YES;
    settings.logFileMode = 1;
    prepareCallLog();
    Call plain;
    plain.burstCount = 3;
    plain.cadence = 2;
    Call answered = plain;
    answered.burstCount = 1;
    answered.answered = true;
    Call withCaller = plain;
    withCaller.caller.any = true;
    withCaller.caller.number = "5551234";
    withCaller.caller.name = "M\xc3\xbcller, \"Jo\"";
    Call blocked = withCaller;
    blocked.burstCount = 1;
    blocked.caller.number = "5550100";
    blocked.caller.name = "WARRANTY (DEPT)";
    blocked.screened = true;
    blocked.screening.verdict = ScreeningVerdict::BLOCKED;
    blocked.screening.text = "car warranty";
    for (const Call& call : {plain, answered, withCaller, blocked}) logCall(call);
    CallerId withheld;
    withheld.any = true;
    withheld.numberPrivacy = CallerPrivacy::OUT_OF_AREA;
    logCallerWithoutCall(withheld);
    closeCallLog();

    HistoryDatabase db(path("calls.sqlite"), HistoryDatabase::Mode::READ_WRITE);
    ImportReport r = importCallLog(db, path("TOLVERN.LOG"));
    EXPECT_EQ(r.added, 5);
    EXPECT_TRUE(r.notUnderstood.empty()) << r.notUnderstood[0].second;
    std::vector<HistoryRow> rows = db.query({});
    ASSERT_EQ(rows.size(), 5u);
    // Newest first; all of one minute, so the last written first.
    EXPECT_EQ(rows[0].entry, ENTRY_CALLER_ID);
    EXPECT_EQ(rows[0].privacy, "out-of-area");
    EXPECT_EQ(rows[1].number, "5550100");
    EXPECT_EQ(rows[1].name, "WARRANTY (DEPT)");
    EXPECT_EQ(rows[1].screening, "blocked");
    EXPECT_EQ(rows[1].screeningText, "car warranty");
    EXPECT_EQ(rows[1].done, (std::vector<std::string>{"logged", "blocked"}));
    EXPECT_EQ(rows[2].number, "5551234");
    EXPECT_EQ(rows[2].name, "M\xc3\xbcller, \"Jo\"");
    EXPECT_EQ(rows[2].rings, 3);
    EXPECT_EQ(rows[2].cadence, "SS");
    EXPECT_EQ(rows[3].kind, "answer-beep-hangup");
    EXPECT_EQ(rows[4].kind, "incoming");
    for (const HistoryRow& row : rows) EXPECT_EQ(row.timeLocal, "2026-12-22T09:30:00");
}

}  // namespace
