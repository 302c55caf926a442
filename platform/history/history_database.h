// The call history's SQLite file: its schema and the versions of it, the
// rows written, and the calls read back.
//
// The file is in WAL mode, so that readers (korvel --calls, the sqlite3
// shell, a web page) read while korvel writes and never hold it up. Its
// application_id says it is korvel's; its user_version is the version of
// its schema, which every korvel brings up to its own by the migrations of
// its table, one version after another, and a file of a newer version than
// a korvel knows is refused and left as it is.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/history/history_row.h"

struct sqlite3;
class HistoryStatement;

// What went wrong with the file, thrown by everything below.
struct HistoryError {
    enum Kind {
        BUSY,            // locked by another program
        FULL,            // the disk (or the file's limit) is full
        NOT_A_DATABASE,  // a file that is not a database, or a damaged one
        NEWER,           // a history of a version this korvel does not know
        FOREIGN,         // another program's database
        MISSING,         // no file there (read only)
        CANNOT_OPEN,     // no permission, no directory, ...
        OTHER,
    } kind = OTHER;
    std::string message;  // "PATH: what is wrong", one line
};

// One step of the schema: the statements that take a file of version
// `version - 1` to `version`.
struct HistoryMigration {
    int version;
    std::string sql;
};
// Every step, from an empty file (version 0) on; the last one's version is
// the schema this korvel writes.
const std::vector<HistoryMigration>& historyMigrations();
int historySchemaVersion();

// The calls asked for, newest first.
struct HistoryQuery {
    std::string since, until;  // local times, "YYYY-MM-DDTHH:MM:SS", inclusive; "" for no bound
    std::string number;        // the number exactly, or a pattern with * and ?; "" for any
    std::string cadence;       // "LL", "SS", "SL"; "" for any
    long long limit = 0;       // at most this many; 0 for all
};

// How the import of one call-log line went.
enum class ImportOutcome { ADDED, ALREADY_THERE };

class HistoryDatabase {
public:
    enum class Mode {
        READ_ONLY,   // a missing file is an error; an older one is brought up to date first
        READ_WRITE,  // a missing file (and its directory) is made
    };
    struct Options {
        int busyMillis = 5000;  // how long a statement waits for another program's lock
        // The number of pages the file may grow to, 0 for no limit: a test's
        // full disk, reported as a full disk is.
        long long pageLimit = 0;
        const std::vector<HistoryMigration>* migrations = nullptr;  // the steps; nullptr: historyMigrations()
    };

    // Throws HistoryError.
    HistoryDatabase(const std::string& path, Mode mode, const Options& options);
    HistoryDatabase(const std::string& path, Mode mode) : HistoryDatabase(path, mode, Options{}) {}
    ~HistoryDatabase();
    HistoryDatabase(const HistoryDatabase&) = delete;
    HistoryDatabase& operator=(const HistoryDatabase&) = delete;

    const std::string& path() const { return path_; }
    int version() const;

    // All of them or none, in one transaction.
    void insert(const std::vector<HistoryRow>& rows);
    std::vector<HistoryRow> query(const HistoryQuery& query);
    long long count();

    // A call-log line's row, added once: `row.importKey` names the line
    // (its text and which of the file's lines of that text it is), and a
    // row of that key, or a call monitoring wrote of which the log holds
    // that many lines already, makes it ALREADY_THERE.
    ImportOutcome importRow(const HistoryRow& row, int occurrence);
    // Around many imports: one transaction.
    void begin();
    void commit();
    void rollback();

    sqlite3* handle() { return db_; }

private:
    struct Cache;
    HistoryStatement& statement(const std::string& sql);  // prepared once, reset for this use
    void open(Mode mode, const Options& options);
    void bringUpToDate(const std::vector<HistoryMigration>& migrations, Mode mode, const Options& options);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::unique_ptr<Cache> cache_;
};

// The error of the file for a SQLite result code, in words.
HistoryError historyError(const std::string& path, sqlite3* db, int code);
