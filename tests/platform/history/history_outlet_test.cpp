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

HistoryTime now() { return {1798294502LL * 1000000, 0}; }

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
        if (outlet) outlet->finish(0);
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
    for (int n = 1; n <= 3; ++n) outlet->call(callNumber(n), now());
    ASSERT_TRUE(outlet->waitWritten(3, PATIENCE));
    EXPECT_EQ(ringsWritten(), (std::vector<int>{1, 2, 3}));
    outlet->finish(1);
    EXPECT_EQ(outlet->endReport(), "");
    EXPECT_EQ(outlet->takeNotice(), "");
    // Nothing is taken once it has finished.
    outlet->call(callNumber(4), now());
    EXPECT_EQ(outlet->waiting(), 0u);
}

TEST_F(HistoryWriter, ADatabaseLockedByAnotherProgramKeepsTheCallsWaitingUntilItIsFree) {
    { HistoryDatabase made(path, HistoryDatabase::Mode::READ_WRITE); }
    OtherConnection other(path);
    other.run("BEGIN IMMEDIATE");  // another program's write, held
    startOutlet();
    outlet->call(callNumber(1), now());
    outlet->call(callNumber(2), now());
    std::string notice = outlet->waitForNotice(PATIENCE);
    EXPECT_EQ(notice, "korvel: history: " + path +
                          ": locked by another program; the calls wait in memory (at most 1000) and are written once "
                          "it can be\n");
    EXPECT_EQ(outlet->written(), 0);
    outlet->call(callNumber(3), now());
    EXPECT_EQ(outlet->waiting(), 3u);
    other.run("COMMIT");
    ASSERT_TRUE(outlet->waitWritten(3, PATIENCE));
    EXPECT_EQ(ringsWritten(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(outlet->takeNotice(), "");  // said once
    outlet->finish(1);
    EXPECT_EQ(outlet->endReport(), "");  // nothing was lost
}

TEST_F(HistoryWriter, AFullQueueDropsTheOldestWaitingAndSaysHowManyAtTheEnd) {
    { HistoryDatabase made(path, HistoryDatabase::Mode::READ_WRITE); }
    OtherConnection other(path);
    other.run("BEGIN IMMEDIATE");
    startOutlet(4);  // two on their way at a time, two more may wait
    outlet->call(callNumber(1), now());
    outlet->call(callNumber(2), now());
    outlet->waitForNotice(PATIENCE);  // 1 and 2 are on their way and held
    for (int n = 3; n <= 6; ++n) outlet->call(callNumber(n), now());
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
    outlet->finish(1);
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
    outlet->call(big, now());
    std::string notice = outlet->waitForNotice(PATIENCE);
    EXPECT_EQ(notice,
              "korvel: history: " + path +
                  ": the disk is full; the calls wait in memory (at most 1000) and are written once it can be\n");
    EXPECT_EQ(outlet->waiting(), 1u);
    outlet->finish(0.1);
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
        outlet->call(callNumber(7), now());
        EXPECT_EQ(outlet->waitForNotice(PATIENCE),
                  "korvel: history: " + path + c.says +
                      "; the calls wait in memory (at most 1000) and are written once it can be\n")
            << c.what;
        EXPECT_EQ(outlet->waiting(), 1u) << c.what;
        EXPECT_EQ(fileBytes(path), before) << c.what;
        std::filesystem::rename(path, path + ".aside");
        outlet->retryNow();
        ASSERT_TRUE(outlet->waitWritten(1, PATIENCE)) << c.what;
        EXPECT_EQ(ringsWritten(), std::vector<int>{7}) << c.what;
        EXPECT_EQ(fileBytes(path + ".aside"), before) << c.what;
        outlet->finish(1);
        EXPECT_EQ(outlet->endReport(), "") << c.what;
        outlet.reset();
    }
}

TEST_F(HistoryWriter, ProblemsOfAFileThatStaysUnusableAreSaidAtTheEnd) {
    writeBytes(path, std::string(8192, '\x01'));
    startOutlet();
    // Said as soon as it is opened, before any call waits.
    EXPECT_NE(outlet->waitForNotice(PATIENCE), "");
    outlet->finish(0.1);
    EXPECT_EQ(outlet->endReport(), "korvel: history: " + path + ": not a database\n");
}

TEST(HistoryOff, AnEmptyPathStartsNoWriter) { EXPECT_EQ(openHistoryOutlet(""), nullptr); }

}  // namespace
