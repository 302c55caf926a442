// The history's writer on real SQLite files: calls handed over never wait
// for the disk, and a file that cannot be written for a while (another
// program's lock, a full disk, a file that is not a database) keeps them
// waiting in memory, says so once, and writes them when it can.
#include "platform/history/history_outlet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/feed/feed.h"
#include "tests/platform/history/history_test_support.h"

namespace {

constexpr double PATIENCE = 20;  // seconds a test waits at most for the writer

dos::CallReport callNumber(int n) {
    dos::CallReport call;
    call.kind = "incoming";
    call.cadence = "LL";
    call.rings = n;
    call.time = "2026-12-26T09:15:" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    return call;
}

FeedTime now() { return {0, 1798294502LL * 1000000, 0}; }

// The call as the feed hands it over.
FeedEvent ended(const dos::CallReport& call) { return CallEvent{now(), call}; }

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class HistoryWriter : public ::testing::Test {
protected:
    void SetUp() override {
        dir = historyScratch();
        path = dir + "/calls.sqlite";
    }
    void TearDown() override {
        if (outlet) outlet->awaitFinish(0);
    }
    // Short pauses, so that a test waits for the writer a moment only.
    void startOutlet(size_t capacity = 1000, long long pageLimit = 0) {
        HistoryOutlet::Options options;
        options.path = path;
        options.capacity = capacity;
        options.firstPause = 0.02;
        options.longestPause = 0.05;
        options.database.busyMillis = 20;
        options.database.pageLimit = pageLimit;
        outlet = HistoryOutlet::start(options);
    }
    // The rings of the calls in the file, oldest first.
    std::vector<int> ringsWritten() {
        HistoryDatabase db(path, HistoryDatabase::Mode::READ_ONLY);
        std::vector<int> out;
        for (const HistoryRow& row : db.query({})) out.insert(out.begin(), row.rings.value_or(-1));
        return out;
    }
    std::string dir, path;
    std::shared_ptr<HistoryOutlet> outlet;
};

TEST_F(HistoryWriter, CallsAreWrittenInTheOrderTheyCame) {
    startOutlet();
    for (int n = 1; n <= 3; ++n) outlet->take(ended(callNumber(n)));
    ASSERT_TRUE(outlet->waitWritten(3, PATIENCE));
    EXPECT_EQ(ringsWritten(), (std::vector<int>{1, 2, 3}));
    outlet->awaitFinish(1);
    EXPECT_EQ(outlet->endReport(), "");
    EXPECT_EQ(outlet->tend(), std::vector<std::string>{});
    // Nothing is taken once it has finished.
    outlet->take(ended(callNumber(4)));
    EXPECT_EQ(outlet->waiting(), 0u);
}

TEST_F(HistoryWriter, ADatabaseLockedByAnotherProgramKeepsTheCallsWaitingUntilItIsFree) {
    { HistoryDatabase made(path, HistoryDatabase::Mode::READ_WRITE); }
    OtherConnection other(path);
    other.run("BEGIN IMMEDIATE");  // another program's write, held
    startOutlet();
    outlet->take(ended(callNumber(1)));
    outlet->take(ended(callNumber(2)));
    std::string notice = outlet->waitForNotice(PATIENCE);
    EXPECT_EQ(notice, "korvel: history: " + path +
                          ": locked by another program; the calls wait in memory (at most 1000) and are written once "
                          "it can be");
    EXPECT_EQ(outlet->written(), 0);
    outlet->take(ended(callNumber(3)));
    EXPECT_EQ(outlet->waiting(), 3u);
    other.run("COMMIT");
    ASSERT_TRUE(outlet->waitWritten(3, PATIENCE));
    EXPECT_EQ(ringsWritten(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(outlet->tend(), std::vector<std::string>{});  // said once
    outlet->awaitFinish(1);
    EXPECT_EQ(outlet->endReport(), "");  // nothing was lost
}

TEST_F(HistoryWriter, AFullQueueDropsTheOldestWaitingAndSaysHowManyAtTheEnd) {
    { HistoryDatabase made(path, HistoryDatabase::Mode::READ_WRITE); }
    OtherConnection other(path);
    other.run("BEGIN IMMEDIATE");
    startOutlet(4);  // two on their way at a time, two more may wait
    outlet->take(ended(callNumber(1)));
    outlet->take(ended(callNumber(2)));
    outlet->waitForNotice(PATIENCE);  // 1 and 2 are on their way and held
    for (int n = 3; n <= 6; ++n) outlet->take(ended(callNumber(n)));
    EXPECT_EQ(outlet->dropped(), 2u);
    EXPECT_EQ(outlet->waiting(), 4u);
    other.run("COMMIT");
    ASSERT_TRUE(outlet->waitWritten(4, PATIENCE));
    // The first is on its way and kept, the newest two are kept; which of
    // 2, 3 and 4 went depends on whether 2 was on its way yet.
    std::vector<int> rings = ringsWritten();
    ASSERT_EQ(rings.size(), 4u);
    EXPECT_EQ(rings.front(), 1);
    EXPECT_TRUE(std::is_sorted(rings.begin(), rings.end()));
    EXPECT_EQ(std::vector<int>(rings.end() - 2, rings.end()), (std::vector<int>{5, 6}));
    outlet->awaitFinish(1);
    EXPECT_EQ(outlet->endReport(),
              "korvel: history: 2 calls were dropped while " + path + " could not be written (at most 4 wait)\n");
}

// A full disk, as SQLite tells of one: the file may grow no further.
TEST_F(HistoryWriter, AFullDiskKeepsTheCallsWaitingAndTheEndSaysWhatWasNotWritten) {
    { HistoryDatabase made(path, HistoryDatabase::Mode::READ_WRITE); }
    long long pages = std::stoll(OtherConnection(path).run("PRAGMA page_count"));
    startOutlet(1000, pages);
    dos::CallReport big = callNumber(1);
    big.name = std::string(20000, 'N');  // more than the pages there are
    outlet->take(ended(big));
    std::string notice = outlet->waitForNotice(PATIENCE);
    EXPECT_EQ(notice, "korvel: history: " + path +
                          ": the disk is full; the calls wait in memory (at most 1000) and are written once it can be");
    EXPECT_EQ(outlet->waiting(), 1u);
    outlet->awaitFinish(0.1);
    EXPECT_EQ(outlet->endReport(), "korvel: history: " + path + ": the disk is full; 1 call was not written\n");
}

// A file korvel may not write is left as it is while the calls wait; once
// it is moved away, the next attempt makes a history there and writes them.
TEST_F(HistoryWriter, AFileThatIsNoHistoryIsLeftAsItIsAndTheCallsWaitForItsPlace) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string says;
    } cases[] = {
        {"junk", [](const std::string& p) { writeBytes(p, std::string(8192, '\x01')); }, ": not a database"},
        {"newer",
         [](const std::string& p) {
             OtherConnection newer(p);
             newer.run("CREATE TABLE calls (x); PRAGMA user_version = 9; PRAGMA application_id = 1263687244");
         },
         ": a call history of version 9, newer than this korvel knows (1): it is left as it is"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(path);
        c.make(path);
        std::string before = fileBytes(path);
        startOutlet();
        outlet->take(ended(callNumber(7)));
        EXPECT_EQ(outlet->waitForNotice(PATIENCE),
                  "korvel: history: " + path + c.says +
                      "; the calls wait in memory (at most 1000) and are written once it can be")
            << c.what;
        EXPECT_EQ(outlet->waiting(), 1u) << c.what;
        EXPECT_EQ(fileBytes(path), before) << c.what;
        std::filesystem::rename(path, path + ".aside");
        outlet->retryNow();
        ASSERT_TRUE(outlet->waitWritten(1, PATIENCE)) << c.what;
        EXPECT_EQ(ringsWritten(), std::vector<int>{7}) << c.what;
        EXPECT_EQ(fileBytes(path + ".aside"), before) << c.what;
        outlet->awaitFinish(1);
        EXPECT_EQ(outlet->endReport(), "") << c.what;
        outlet.reset();
    }
}

TEST_F(HistoryWriter, ProblemsOfAFileThatStaysUnusableAreSaidAtTheEnd) {
    writeBytes(path, std::string(8192, '\x01'));
    startOutlet();
    // Said as soon as it is opened, before any call waits.
    EXPECT_NE(outlet->waitForNotice(PATIENCE), "");
    outlet->awaitFinish(0.1);
    EXPECT_EQ(outlet->endReport(), "korvel: history: " + path + ": not a database\n");
}

// On a feed, as the real machine has it: the events of a call become one
// row, with the caller told while it rang and screening's decision; the
// line's state is not read; what the writer has to say comes at the feed's
// tend, and the feed's end waits for what is still on its way.
TEST_F(HistoryWriter, OnAFeedACallsEventsAreItsRowAndTheEndWritesWhatWaits) {
    { HistoryDatabase made(path, HistoryDatabase::Mode::READ_WRITE); }
    auto other = std::make_unique<OtherConnection>(path);
    other->run("BEGIN IMMEDIATE");
    startOutlet();
    EXPECT_FALSE(outlet->wantsLineState());
    int64_t micros = 1798294502LL * 1000000;
    Feed feed([&] { return FeedTime{0, micros += 1000000, -5 * 3600}; }, [this](Feed& f) { f.subscribe(outlet); });
    EXPECT_FALSE(feed.lineStateWanted());
    feed.lineState(dos::LineState{});
    feed.ringing(true);
    feed.caller(
        {"+48 71 555 01 23 45 67 89 01 23", "Łukasz Żółć, Wojewódzki Szpital Specjalistyczny we Wrocławiu", ""});
    feed.screening({"allowed", "+48 71 555*", "Łukasz", false});
    feed.ringing(false);
    dos::CallReport call = callNumber(5);
    feed.call(call);
    feed.lineState(dos::LineState{});
    // Said at a tend once the writer has met the lock, and only once.
    ASSERT_TRUE(outlet->awaitNotice(PATIENCE));
    EXPECT_EQ(feed.tend(), std::vector<std::string>{"korvel: history: " + path +
                                                    ": locked by another program; the calls wait in memory (at "
                                                    "most 1000) and are written once it can be"});
    EXPECT_EQ(feed.tend(), std::vector<std::string>{});
    EXPECT_EQ(outlet->waiting(), 1u);
    other->run("COMMIT");
    other.reset();
    feed.finish(PATIENCE);
    EXPECT_EQ(feed.endReport(), "");
    HistoryDatabase db(path, HistoryDatabase::Mode::READ_ONLY);
    std::vector<HistoryRow> rows = db.query({});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].entry, ENTRY_CALL);
    EXPECT_EQ(rows[0].rings, 5);
    // The caller as it came, uncut, in UTF-8.
    EXPECT_EQ(rows[0].number, "+48 71 555 01 23 45 67 89 01 23");
    EXPECT_EQ(rows[0].name, "Łukasz Żółć, Wojewódzki Szpital Specjalistyczny we Wrocławiu");
    EXPECT_EQ(rows[0].listedName, "Łukasz");
    EXPECT_EQ(rows[0].screening, "allowed");
    EXPECT_EQ(rows[0].utcOffset, -5 * 3600);
    EXPECT_EQ(rows[0].ringingBeganUtc, "2026-12-26T14:15:04Z");
}

TEST(HistoryOff, AnEmptyPathStartsNoWriter) { EXPECT_EQ(historyOutlet(HistorySettings{}), nullptr); }

}  // namespace
