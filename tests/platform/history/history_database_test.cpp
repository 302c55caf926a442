// The history's file: its schema and versions on real SQLite files, and the
// calls read back by the filters of korvel --calls.
#include "platform/history/history_database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/platform/history/history_test_support.h"

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

HistoryError refusal(const std::string& path, HistoryDatabase::Mode mode,
                     const HistoryDatabase::Options& options = {}) {
    try {
        HistoryDatabase db(path, mode, options);
    } catch (const HistoryError& e) {
        return e;
    }
    ADD_FAILURE() << path << " was taken";
    return {};
}

// A file of version 1 made by hand, as an older korvel left it: its
// statements, its version and its application id, and one call.
void handcraftVersion1(const std::string& path) {
    OtherConnection other(path);
    other.run("PRAGMA journal_mode = WAL");
    other.run(historyMigrations().at(0).sql);
    other.run("PRAGMA user_version = 1; PRAGMA application_id = 1263687244");
    other.run(
        "INSERT INTO calls (entry, time_local, time_utc, kind, cadence, rings, number, done, source) VALUES "
        "('call', '2026-12-26T09:15:02', '2026-12-26T14:15:02Z', 'incoming', 'LL', 4, '5551234', 'logged', "
        "'monitoring')");
}

TEST(HistorySchema, AFreshFileIsTheLatestVersionInWalMode) {
    std::string path = historyScratch() + "/state/korvel/calls.sqlite";  // the folders are made too
    {
        HistoryDatabase db(path, HistoryDatabase::Mode::READ_WRITE);
        EXPECT_EQ(db.version(), historySchemaVersion());
        EXPECT_EQ(db.count(), 0);
    }
    EXPECT_EQ(historySchemaVersion(), 1);
    OtherConnection other(path);
    EXPECT_EQ(other.run("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(other.run("PRAGMA application_id"), "1263687244");  // "KRVL"
    EXPECT_EQ(other.run("PRAGMA user_version"), "1");
    // Opened again, it is taken as it is.
    HistoryDatabase again(path, HistoryDatabase::Mode::READ_WRITE);
    EXPECT_EQ(again.version(), 1);
    // Other people's numbers are in it: it and its folders are the owner's alone.
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(path + "-wal").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(fs::path(path).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(HistorySchema, EveryFieldOfARowComesBackAsItWasWritten) {
    std::string path = historyScratch() + "/calls.sqlite";
    HistoryRow full = callAt("2026-12-26T09:15:02", "5551234");
    full.timeUtc = "2026-12-26T14:15:02Z";
    full.utcOffset = -5 * 3600;
    full.ringingBeganUtc = "2026-12-26T14:14:40Z";
    full.port = 2;
    full.heardBy = "words";
    full.burst1 = 2.0;
    full.pause1 = 4.0;
    full.burst2 = 1.5;
    full.name = "M\xc3\xbcller, \"Jo\"\n";
    full.privacy = "";
    full.listedName = "Grandma";
    full.screening = "allowed";
    full.screeningEntry = "555-1234";
    full.screeningText = "Grandma";
    full.screeningLogOnly = true;
    full.done = {"logged", "private-forwarding", "notify"};
    HistoryRow bare;  // caller ID without a call, with nothing else known
    bare.entry = ENTRY_CALLER_ID;
    bare.timeLocal = "2026-12-26T10:00:00";
    bare.timeUtc = "2026-12-26T10:00:00Z";
    bare.privacy = "private";
    HistoryRow imported = callAt("1993-05-07T09:05:00");
    imported.source = SOURCE_IMPORT;
    imported.importKey = "Incoming Call LL 4 rings on 05-07-1993 at 09:05#1";

    HistoryDatabase db(path, HistoryDatabase::Mode::READ_WRITE);
    db.insert({full, bare, imported});
    std::vector<HistoryRow> back = db.query({});
    ASSERT_EQ(back.size(), 3u);
    full.id = 1;
    bare.id = 2;
    imported.id = 3;
    EXPECT_EQ(back[0], full);
    EXPECT_EQ(back[1], bare);
    EXPECT_EQ(back[2], imported);
}

TEST(HistoryMigrations, AnOlderFileIsBroughtUpToDateOneVersionAfterAnother) {
    std::string path = historyScratch() + "/calls.sqlite";
    handcraftVersion1(path);
    // The steps a later korvel would have: a column of its own, then an index on it.
    std::vector<HistoryMigration> later = historyMigrations();
    later.push_back({2, "ALTER TABLE calls ADD COLUMN note TEXT NOT NULL DEFAULT 'none'"});
    later.push_back({3, "CREATE INDEX calls_by_note ON calls (note)"});
    HistoryDatabase::Options options;
    options.migrations = &later;
    {
        HistoryDatabase db(path, HistoryDatabase::Mode::READ_WRITE, options);
        EXPECT_EQ(db.version(), 3);
        std::vector<HistoryRow> rows = db.query({});
        ASSERT_EQ(rows.size(), 1u);  // the call of version 1 is kept
        EXPECT_EQ(rows[0].number, "5551234");
        EXPECT_EQ(rows[0].done, std::vector<std::string>{"logged"});
    }
    OtherConnection other(path);
    EXPECT_EQ(other.run("SELECT note FROM calls"), "none");
    EXPECT_EQ(other.run("SELECT count(*) FROM sqlite_schema WHERE name = 'calls_by_note'"), "1");
    // This korvel, which knows version 1 only, now refuses the file.
    HistoryError newer = refusal(path, HistoryDatabase::Mode::READ_WRITE);
    EXPECT_EQ(newer.kind, HistoryError::NEWER);
}

TEST(HistoryMigrations, AStepThatFailsLeavesTheFileAtTheVersionBeforeIt) {
    std::string path = historyScratch() + "/calls.sqlite";
    handcraftVersion1(path);
    std::vector<HistoryMigration> later = historyMigrations();
    later.push_back({2, "ALTER TABLE calls ADD COLUMN note TEXT"});
    later.push_back({3, "ALTER TABLE calls ADD COLUMN note TEXT"});  // a column of that name is there already
    HistoryDatabase::Options options;
    options.migrations = &later;
    HistoryError failed = refusal(path, HistoryDatabase::Mode::READ_WRITE, options);
    EXPECT_NE(failed.message.find("duplicate column name: note"), std::string::npos) << failed.message;
    OtherConnection other(path);
    EXPECT_EQ(other.run("PRAGMA user_version"), "2");
    EXPECT_EQ(other.run("SELECT count(*) FROM calls"), "1");
}

TEST(HistoryMigrations, AReaderBringsAnOlderFileUpToDateAndFindsNoneWhereThereIsNone) {
    std::string dir = historyScratch();
    std::vector<HistoryMigration> later = historyMigrations();
    later.push_back({2, "ALTER TABLE calls ADD COLUMN note TEXT"});
    HistoryDatabase::Options options;
    options.migrations = &later;
    handcraftVersion1(dir + "/old.sqlite");
    {
        HistoryDatabase reader(dir + "/old.sqlite", HistoryDatabase::Mode::READ_ONLY, options);
        EXPECT_EQ(reader.version(), 2);
        EXPECT_EQ(reader.count(), 1);
    }
    // Nothing there, or an empty file: no history yet, and nothing is made.
    HistoryError missing = refusal(dir + "/none.sqlite", HistoryDatabase::Mode::READ_ONLY);
    EXPECT_EQ(missing.kind, HistoryError::MISSING);
    EXPECT_EQ(missing.message, dir + "/none.sqlite: no call history there yet");
    EXPECT_FALSE(std::filesystem::exists(dir + "/none.sqlite"));
    writeBytes(dir + "/empty.sqlite", "");
    EXPECT_EQ(refusal(dir + "/empty.sqlite", HistoryDatabase::Mode::READ_ONLY).kind, HistoryError::MISSING);
    EXPECT_EQ(fileBytes(dir + "/empty.sqlite"), "");
}

// Files no korvel of this version may write to are refused with a clear
// line, by a reader and a writer alike, and their bytes stay as they were.
TEST(HistoryMigrations, FilesThatAreNoHistoryOfAKnownVersionAreRefusedAndLeftAsTheyAre) {
    std::string dir = historyScratch();
    {
        OtherConnection newer(dir + "/newer.sqlite");
        newer.run("CREATE TABLE calls (id INTEGER PRIMARY KEY, later TEXT)");
        newer.run("PRAGMA user_version = 2; PRAGMA application_id = 1263687244");
        OtherConnection foreign(dir + "/foreign.sqlite");
        foreign.run("CREATE TABLE recipes (name TEXT)");
        OtherConnection otherId(dir + "/other-id.sqlite");
        otherId.run("PRAGMA application_id = 42; CREATE TABLE t (x)");
    }
    writeBytes(dir + "/junk.sqlite", std::string(4096, '\x5a') + "not a database at all");
    struct Case {
        const char* file;
        HistoryError::Kind kind;
        std::string says;
    } cases[] = {
        {"newer.sqlite", HistoryError::NEWER,
         ": a call history of version 2, newer than this korvel knows (1): it is left as it is"},
        {"foreign.sqlite", HistoryError::FOREIGN, ": a database of another program, not a call history"},
        {"other-id.sqlite", HistoryError::FOREIGN, ": a database of another program, not a call history"},
        {"junk.sqlite", HistoryError::NOT_A_DATABASE, ": not a database"},
    };
    for (const Case& c : cases) {
        std::string path = dir + "/" + c.file;
        std::string before = fileBytes(path);
        for (auto mode : {HistoryDatabase::Mode::READ_WRITE, HistoryDatabase::Mode::READ_ONLY}) {
            HistoryError e = refusal(path, mode);
            EXPECT_EQ(e.kind, c.kind) << c.file;
            EXPECT_EQ(e.message, path + c.says) << c.file;
        }
        EXPECT_EQ(fileBytes(path), before) << c.file;
    }
}

class HistoryQueries : public ::testing::Test {
protected:
    void SetUp() override {
        db = std::make_unique<HistoryDatabase>(historyScratch() + "/calls.sqlite", HistoryDatabase::Mode::READ_WRITE);
        std::vector<HistoryRow> rows = {
            callAt("2026-12-24T23:59:59", "5551234", "LL"),  // 1
            callAt("2026-12-25T00:00:00", "5551299", "SS"),  // 2
            callAt("2026-12-25T12:00:00", "5551234", "SL"),  // 3
            callAt("2026-12-25T23:59:59", "4441234", "LL"),  // 4
            callAt("2026-12-26T08:00:00", "", "LL"),         // 5
            callAt("2026-12-26T08:00:00", "5551234", "SS"),  // 6: the same moment as 5, written later
        };
        rows.push_back(rows[0]);  // 7: the clock was set back an hour; the later call has the earlier local time
        rows[6].timeLocal = "2026-12-26T07:30:00";
        rows[6].timeUtc = "2026-12-26T08:30:00Z";
        rows[6].utcOffset = -3600;
        db->insert(rows);
    }
    std::vector<long long> ids(const HistoryQuery& q) {
        std::vector<long long> out;
        for (const HistoryRow& r : db->query(q)) out.push_back(r.id);
        return out;
    }
    std::unique_ptr<HistoryDatabase> db;
};

TEST_F(HistoryQueries, NewestFirstByTheFilters) {
    struct Case {
        HistoryQuery query;
        std::vector<long long> ids;
    } cases[] = {
        // Newest first by the moment in UTC; of two at one moment, the later written first.
        {{}, {7, 6, 5, 4, 3, 2, 1}},
        // A day, both ends taken in, by the local time.
        {{"2026-12-25T00:00:00", "2026-12-25T23:59:59", "", "", 0}, {4, 3, 2}},
        {{"2026-12-25T12:00:00", "", "", "", 0}, {7, 6, 5, 4, 3}},
        {{"", "2026-12-25T00:00:00", "", "", 0}, {2, 1}},
        {{"2026-12-26T07:00:00", "2026-12-26T07:59:59", "", "", 0}, {7}},
        // A number exactly, or a pattern.
        {{"", "", "5551234", "", 0}, {7, 6, 3, 1}},
        {{"", "", "555*", "", 0}, {7, 6, 3, 2, 1}},
        {{"", "", "*1234", "", 0}, {7, 6, 4, 3, 1}},
        {{"", "", "55512?9", "", 0}, {2}},
        {{"", "", "555", "", 0}, {}},  // a part of a number is no number
        {{"", "", "", "SS", 0}, {6, 2}},
        {{"", "", "", "", 3}, {7, 6, 5}},
        {{"2026-12-25T00:00:00", "2026-12-26T23:59:59", "*1234", "LL", 0}, {7, 4}},
        {{"2026-12-25T00:00:00", "", "", "", 2}, {7, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(c.query), c.ids) << c.query.since << " " << c.query.until << " " << c.query.number << " "
                                       << c.query.cadence << " " << c.query.limit;
}

}  // namespace
