// What monitoring tells the machine's keeper as it happens, for a machine
// that shows no screen: each call's line as the call log writes it, logged
// or not; once, that caller ID is on with no call log to keep the callers;
// a missing port with why, and its return.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/configfile.h"
#include "config/settings.h"
#include "line/exchange.h"
#include "platform/keys.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"

namespace {

class KeeperLines : public LineTest {
protected:
    // Two calls, the first with a caller, while monitoring from 9:00.
    void monitorTwoCalls(bool logAll, bool callerId) {
        machine.line.callerId = callerId;
        startLine(modemsOn({1}), 9);
        setDefaultSettings();
        settings.logAllCalls = logAll ? YES : NO;
        writeConfigFile("TOLVERN.CFG");
        SimCaller caller;
        caller.number = "5551234";
        caller.name = "SMITH JOHN";
        atSeconds(10, [this, caller] { ports->line().ring({2.0, 4.0}, 2, caller, false); });
        atSeconds(70, [this] { ports->line().ring({2.0, 4.0}, 3); });
        atSeconds(130, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
        atSeconds(135, [&] { sim->typeKey('D', "D"); });
        EXPECT_EQ(programMain("/G:M"), 0);
    }
    std::vector<std::string> noticesSaying(const std::string& words) const {
        std::vector<std::string> found;
        for (const std::string& n : sim->service().screenNotices)
            if (n.find(words) != std::string::npos) found.push_back(n);
        return found;
    }
    int notesSaying(const std::string& words) const {
        const auto& notes = sim->service().notesAtEnd;
        return static_cast<int>(std::count_if(
            notes.begin(), notes.end(), [&](const std::string& n) { return n.find(words) != std::string::npos; }));
    }
};

TEST_F(KeeperLines, EachCallIsItsLogLineLoggedOrNot) {
    const std::vector<std::string> lines = {
        "korvel: Incoming Call LL 2 rings on 01-03-2000 at 09:00 from 5551234 (SMITH JOHN)",
        "korvel: Incoming Call LL 3 rings on 01-03-2000 at 09:01",
    };
    for (bool logAll : {true, false}) {
        SCOPED_TRACE(logAll ? "logged" : "not logged");
        monitorTwoCalls(logAll, true);
        EXPECT_EQ(noticesSaying("Incoming Call"), lines);
        if (logAll) {
            EXPECT_EQ(readFile("TOLVERN.LOG"), lines[0].substr(8) + "\r\n" + lines[1].substr(8) + "\r\n");
        }
        TearDown();
        SetUp();
    }
    // Without caller ID the line has no caller, as the log's.
    monitorTwoCalls(false, false);
    EXPECT_EQ(noticesSaying("Incoming Call LL 2 rings"),
              std::vector<std::string>{"korvel: Incoming Call LL 2 rings on 01-03-2000 at 09:00"});
}

TEST_F(KeeperLines, CallerIdWithNoCallLogIsSaidOnceWithHowToTurnTheLogOn) {
    const std::string said =
        "korvel: caller ID is on but the call log is off: no caller is kept in a log; Configure's "
        "(4) Log All Calls turns it on (LOG ALL CALLS=-1 in TOLVERN.CFG)";
    struct {
        bool logAll, callerId;
        int notes;
    } const cases[] = {{false, true, 1}, {true, true, 0}, {false, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.logAll ? "log on" : "log off") + (c.callerId ? ", caller ID on" : ""));
        monitorTwoCalls(c.logAll, c.callerId);
        EXPECT_EQ(notesSaying("call log is off"), c.notes);
        if (c.notes) {
            const auto& notes = sim->service().notesAtEnd;
            auto at = std::find(notes.begin(), notes.end(), said);
            ASSERT_NE(at, notes.end());
            EXPECT_EQ(sim->service().noteLevels[static_cast<size_t>(at - notes.begin())], dos::NoticeLevel::NOTICE);
        }
        TearDown();
        SetUp();
    }
}

// A modem pulled out is said with the banner; its return once monitoring
// can begin again.
TEST_F(KeeperLines, AMissingPortAndItsReturn) {
    startLine(modemsOn({1}), 9);
    setDefaultSettings();
    writeConfigFile("TOLVERN.CFG");
    atSeconds(10, [this] { ports->modem(1)->unplug(); });
    atSeconds(30, [this] { ports->modem(1)->plugIn(); });
    atSeconds(60, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
    atSeconds(65, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/G:M"), 0);
    EXPECT_EQ(
        sim->service().screenNotices,
        (std::vector<std::string>{"korvel: COM 1 not found; looking for it every 2 seconds", "korvel: COM 1 is back"}));
}

}  // namespace
