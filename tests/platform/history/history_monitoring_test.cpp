// The real history's writer beside the program monitoring a simulated
// line: what the call service tells the feed becomes rows of a real SQLite
// file, the caller in UTF-8 as the exchange sent it and uncut, though the
// call log keeps the code page's text and cuts it; and the real machine's
// own feed writes its calls there.
#include <gtest/gtest.h>

#include "config/configfile.h"
#include "config/settings.h"
#include "platform/history/history_outlet.h"
#include "platform/keys.h"
#include "platform/linux/linux_platform.h"
#include "shell/startup.h"
#include "tests/platform/history/history_test_support.h"
#include "tests/support/line_fixture.h"
#include "tests/support/scoped_env.h"

namespace {

constexpr double PATIENCE = 20;  // seconds a test waits at most for the writer

class HistoryOfMonitoring : public LineTest {};

TEST_F(HistoryOfMonitoring, TheCallsAndCallerIdWithNoCallAreRowsWithTheCallerAsItCame) {
    machine.line.callerId = true;
    startLine(modemsOn({1}), 9);
    setDefaultSettings();
    settings.logAllCalls = YES;
    const float ll[] = {2, 4, 2, 4};
    for (int i = 0; i < 4; ++i) settings.cadenceTable.row[1][i] = ll[i];
    writeConfigFile("TOLVERN.CFG");

    std::string path = historyScratch() + "/calls.sqlite";
    HistoryOutlet::Options options;
    options.path = path;
    std::shared_ptr<HistoryOutlet> history = HistoryOutlet::start(options);
    sim->feed().subscribe(history);

    SimCaller far;
    far.number = "004871555012345678901234";                                    // past the log's 20 characters
    far.name = "Łukasz Żółć, Wojewódzki Szpital Specjalistyczny we Wrocławiu";  // past its 50
    SimCaller stray;
    stray.number = "5550002";
    stray.name = "Żaneta";  // past the code page
    atSeconds(10, [&] { ports->line().ring({2.0, 4.0}, 2, far, false); });
    atSeconds(40, [&] { ports->line().sendCallerId(stray); });
    // The writer is a thread of its own, in real time: the rows are waited
    // for before the run's end gives it no grace.
    bool written = false;
    atSeconds(70, [&] { written = history->waitWritten(2, PATIENCE); });
    atSeconds(71, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
    atSeconds(75, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/G:M"), 0);
    ASSERT_TRUE(written);
    EXPECT_EQ(history->endReport(), "");

    HistoryDatabase db(path, HistoryDatabase::Mode::READ_ONLY);
    std::vector<HistoryRow> rows = db.query({});  // newest first
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].entry, ENTRY_CALL);
    EXPECT_EQ(rows[1].number, far.number);
    EXPECT_EQ(rows[1].name, far.name);
    EXPECT_EQ(rows[1].cadence, "LL");
    EXPECT_EQ(rows[1].rings, 2);
    EXPECT_EQ(rows[1].done, std::vector<std::string>{"logged"});
    EXPECT_EQ(rows[1].port, 1);
    EXPECT_EQ(rows[0].entry, ENTRY_CALLER_ID);
    EXPECT_EQ(rows[0].number, "5550002");
    EXPECT_EQ(rows[0].name, "Żaneta");
    // The log has the code page's text, cut.
    std::string log = readFile("TOLVERN.LOG");
    EXPECT_NE(log.find("from 00487155501234567890 (?ukasz ?"), std::string::npos) << log;
}

// The real machine subscribes the history to its feed, in the file its
// settings name by default; the end gives it its grace for what waits.
TEST(HistoryOfTheRealMachine, ItsCallsAreWrittenToTheHistoryOfItsSettings) {
    ScopedEnv env;
    std::string state = historyScratch();
    env.set("XDG_STATE_HOME", state);
    {
        LinuxPlatform linux;
        installPlatform(&linux);
        dos::reportRinging(true);
        dos::reportCaller({"5551234", "Łukasz Żółć", ""});
        dos::reportRinging(false);
        dos::CallReport call;
        call.kind = "incoming";
        call.cadence = "LL";
        call.rings = 2;
        call.time = "2026-12-26T09:15:02";
        dos::reportCall(call);
        linux.shutdown();
        installPlatform(nullptr);
    }
    HistoryDatabase db(state + "/korvel/calls.sqlite", HistoryDatabase::Mode::READ_ONLY);
    std::vector<HistoryRow> rows = db.query({});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].timeLocal, "2026-12-26T09:15:02");
    EXPECT_EQ(rows[0].number, "5551234");
    EXPECT_EQ(rows[0].name, "Łukasz Żółć");
    EXPECT_NE(rows[0].ringingBeganUtc, "");
}

}  // namespace
