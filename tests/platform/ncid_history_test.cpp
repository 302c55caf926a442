// The call history at connect, read from a real history file: the newest
// calls, oldest first, a caller hung up on as HUPLOG:, and every way the
// file may not be there.
#include "platform/linux/ncid_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/history/history_database.h"
#include "platform/settings/korvel_conf.h"
#include "tests/platform/history/history_test_support.h"
#include "tests/support/ncid_client.h"

namespace {

// Starts from the row callAt makes and sets only the name; a test changes the returned copy
// further for screening or privacy.
HistoryRow caller(const std::string& timeLocal, const std::string& number, const std::string& name) {
    HistoryRow row = callAt(timeLocal, number);
    row.name = name;
    return row;
}

TEST(NcidHistory, TheNewestCallsGoOldestFirstAndAHangUpIsAHupLog) {
    HistorySettings settings{historyScratch() + "/calls.sqlite"};
    HistoryRow blocked = caller("2026-12-26T09:15:02", "5550000", "CAR WARRANTY");
    // Of the four rows only this one has screening and done set, and it alone is expected as
    // HUPLOG:.
    blocked.screening = "blocked";
    blocked.done = {"logged", "blocked"};
    HistoryRow withheld = callAt("2026-12-26T10:00:00");
    withheld.privacy = "private";
    {
        // The inner scope destroys this writer before ncidHistory is given the path, so no writing
        // handle is still open when the history is read.
        HistoryDatabase db(settings.database, HistoryDatabase::Mode::READ_WRITE);
        // Four rows against a limit of 3, so OLDEST must drop out. The star in SMITH*JOHN would
        // end the NAME field early, hence SMITH-JOHN below.
        db.insert({caller("2026-12-24T18:00:00", "5559999", "OLDEST"),
                   caller("2026-12-25T08:30:00", "5551234", "SMITH*JOHN"), blocked, withheld});
    }
    NcidServer::History history = ncidHistory(settings, 3);
    ASSERT_TRUE(history);
    std::optional<std::vector<std::string>> lines = history();
    ASSERT_TRUE(lines);
    // 2026-12-25T08:30:00 becomes DATE 12252026 and TIME 0830, the seconds dropped; the withheld
    // call gives PRIVATE as both number and name.
    EXPECT_EQ(*lines, (std::vector<std::string>{
                          "CIDLOG: *DATE*12252026*TIME*0830*LINE*-*NMBR*5551234*MESG*NONE*NAME*SMITH-JOHN*\n",
                          "HUPLOG: *DATE*12262026*TIME*0915*LINE*-*NMBR*5550000*MESG*NONE*NAME*CAR WARRANTY*\n",
                          "CIDLOG: *DATE*12262026*TIME*1000*LINE*-*NMBR*PRIVATE*MESG*NONE*NAME*PRIVATE*\n"}));
    for (const std::string& line : *lines) EXPECT_EQ(ncidLineProblem(line), "") << line;
}

TEST(NcidHistory, NoHistoryNoFileAndAFileThatIsNoHistory) {
    // An empty path yields an empty function, so there is nothing to call; the cases below do get
    // a function, and differ in what it returns.
    EXPECT_FALSE(ncidHistory(HistorySettings{""})) << "no history kept: no call log";
    const std::string dir = historyScratch();
    NcidServer::History none = ncidHistory(HistorySettings{dir + "/not-yet.sqlite"});
    ASSERT_TRUE(none);
    std::optional<std::vector<std::string>> empty = none();
    ASSERT_TRUE(empty) << "a history not begun is one of no call";
    EXPECT_TRUE(empty->empty());
    writeBytes(dir + "/junk.sqlite", "this is no database, and never was one\n");
    NcidServer::History junk = ncidHistory(HistorySettings{dir + "/junk.sqlite"});
    ASSERT_TRUE(junk);
    // No value at all, unlike the empty list above: a caller can tell an unreadable history from
    // one without calls.
    EXPECT_FALSE(junk());
}

}  // namespace
