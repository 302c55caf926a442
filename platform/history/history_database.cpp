/*
 * Keeps the calls in one SQLite file and turns every SQLite failure reported through the statement
 * class or exec() into a HistoryError that names the path. Opening goes through three stages: the
 * path is opened and closed once as a plain file, SQLite opens it, and bringUpToDate() checks
 * whose database it is and runs the schema steps it lacks. Rows go out through bindRow() and come
 * back through readRow(), which both depend on the column order of ROW_COLUMNS. Statements used
 * once a row are kept in a cache by their SQL text and share the one connection, so they must be
 * gone before it closes. An import calls begin(), importRow() for each line and then commit(),
 * while insert() brings its own transaction.
 */
#include "platform/history/history_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "base/host_file.h"

namespace {
// "KRVL": the file is a korvel call history.
constexpr int APPLICATION_ID = 0x4B52564C;

// Schema version 1, the first. Every text is UTF-8; "" stands for nothing
// known, and a number column is NULL for it. `done` holds the words of
// HistoryRow::done, one blank apart.
const char* const SCHEMA_1 = R"sql(
CREATE TABLE calls (
    id INTEGER PRIMARY KEY,
    entry TEXT NOT NULL CHECK (entry IN ('call', 'caller-id')),
    time_local TEXT NOT NULL,
    time_utc TEXT NOT NULL,
    utc_offset INTEGER,
    ringing_began_utc TEXT NOT NULL DEFAULT '',
    port INTEGER,
    kind TEXT NOT NULL DEFAULT '',
    cadence TEXT NOT NULL DEFAULT '',
    rings INTEGER,
    heard_by TEXT NOT NULL DEFAULT '',
    burst1 REAL,
    pause1 REAL,
    burst2 REAL,
    caller_id_on INTEGER,
    number TEXT NOT NULL DEFAULT '',
    name TEXT NOT NULL DEFAULT '',
    privacy TEXT NOT NULL DEFAULT '',
    listed_name TEXT NOT NULL DEFAULT '',
    screening TEXT NOT NULL DEFAULT '',
    screening_entry TEXT NOT NULL DEFAULT '',
    screening_text TEXT NOT NULL DEFAULT '',
    screening_log_only INTEGER NOT NULL DEFAULT 0,
    done TEXT NOT NULL DEFAULT '',
    source TEXT NOT NULL CHECK (source IN ('monitoring', 'import')),
    import_key TEXT UNIQUE
) STRICT;
-- Newest first; a day's calls; a number's calls, newest first.
CREATE INDEX calls_by_time ON calls (time_utc, id);
CREATE INDEX calls_by_local_time ON calls (time_local);
CREATE INDEX calls_by_number ON calls (number, time_utc);
)sql";

// Every column but the id, in the order bindRow gives them.
const char* const ROW_COLUMNS =
    "entry, time_local, time_utc, utc_offset, ringing_began_utc, port, kind, cadence, rings, heard_by, burst1, "
    "pause1, burst2, caller_id_on, number, name, privacy, listed_name, screening, screening_entry, screening_text, "
    "screening_log_only, done, source, import_key";
// Must equal the number of names in ROW_COLUMNS and of values bindRow() binds, as insertSql()
// writes this many question marks. A new column changes all of these, readRow() and the schema
// steps together.
constexpr int ROW_COLUMN_COUNT = 25;

// The inverse of splitWords() only while no word is empty or has a blank in it: a word "a b" would
// be read back as two.
std::string joinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// Runs of blanks, and blanks at either end, give no empty words: " a  b" becomes "a" and "b", and
// "" an empty list.
std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < text.size()) {
        size_t blank = text.find(' ', from);
        if (blank == std::string::npos) blank = text.size();
        if (blank > from) out.push_back(text.substr(from, blank - from));
        from = blank + 1;
    }
    return out;
}

}  // namespace

// A prepared statement, finalized when it goes; every failure is thrown as
// the file's error.
class HistoryStatement {
public:
    // The path is kept as a reference, so the string passed in must outlive the statement; the
    // cached ones refer to the database's own path_. When preparing fails the destructor does not
    // run, but SQLite has then left stmt_ null and there is nothing to finalize.
    HistoryStatement(sqlite3* db, const std::string& path, const std::string& sql) : db_(db), path_(path) {
        int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) throw historyError(path_, db_, rc);
    }
    ~HistoryStatement() { sqlite3_finalize(stmt_); }
    HistoryStatement(const HistoryStatement&) = delete;
    HistoryStatement& operator=(const HistoryStatement&) = delete;

    // sqlite3_reset() keeps the bound values, so they are cleared apart, and next_ goes back to
    // the first parameter. Without that a reused statement would bind past its last parameter.
    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        next_ = 1;
    }
    HistoryStatement& text(const std::string& value) {
        // SQLITE_TRANSIENT makes SQLite take its own copy at once, so a temporary such as minute +
        // ":00" may be gone before the statement runs. The length is passed, so the text need not
        // end at a zero byte.
        sqlite3_bind_text(stmt_, next_++, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // An absent value takes up its parameter too, as NULL, so the values after it keep their
    // places.
    HistoryStatement& integer(std::optional<long long> value) {
        if (value)
            sqlite3_bind_int64(stmt_, next_++, *value);
        else
            sqlite3_bind_null(stmt_, next_++);
        return *this;
    }
    HistoryStatement& real(std::optional<double> value) {
        if (value)
            sqlite3_bind_double(stmt_, next_++, *value);
        else
            sqlite3_bind_null(stmt_, next_++);
        return *this;
    }
    // True while there is a row to read.
    bool step() {
        // Only "a row" and "finished" are ordinary results; anything else, a lock that outlasted
        // the busy timeout included, leaves as an exception.
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // The statement's own error, before the reset takes it.
        HistoryError error = historyError(path_, db_, rc);
        sqlite3_reset(stmt_);
        throw error;
    }
    // For statements whose rows do not matter. The reset ends the execution at once, so a cached
    // statement does not stay active on the connection until its next use.
    void run() {
        step();
        sqlite3_reset(stmt_);
    }

    std::string textAt(int column) const {
        // The text is asked for before its byte count: sqlite3_column_text() may convert the
        // value, and the count then belongs to the converted form. NULL gives a null pointer and
        // is read as "".
        const unsigned char* at = sqlite3_column_text(stmt_, column);
        return at ? std::string(reinterpret_cast<const char*>(at),
                                static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                  : std::string();
    }
    bool nullAt(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    long long integerAt(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::optional<int> optionalInt(int column) const {
        // SQLite reads a NULL as the number 0, so it has to be told apart first: no known port and
        // port 0 would look the same otherwise.
        if (nullAt(column)) return std::nullopt;
        return static_cast<int>(integerAt(column));
    }
    std::optional<double> optionalReal(int column) const {
        if (nullAt(column)) return std::nullopt;
        return sqlite3_column_double(stmt_, column);
    }

private:
    sqlite3* db_;
    const std::string& path_;
    sqlite3_stmt* stmt_ = nullptr;
    // Parameters are counted from 1 in SQLite, while the columns that textAt() and the others read
    // are counted from 0.
    int next_ = 1;
};

namespace {
using Statement = HistoryStatement;

void exec(sqlite3* db, const std::string& path, const std::string& sql) {
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw historyError(path, db, rc);
}

long long pragmaNumber(sqlite3* db, const std::string& path, const std::string& name) {
    Statement s(db, path, "PRAGMA " + name);
    return s.step() ? s.integerAt(0) : 0;
}

// Binds by position, so the calls below must follow ROW_COLUMNS exactly. Most columns take text,
// and two of them swapped would be stored without an error.
void bindRow(Statement& s, const HistoryRow& r) {
    auto optionalInt = [](std::optional<int> v) { return v ? std::optional<long long>(*v) : std::nullopt; };
    s.text(r.entry).text(r.timeLocal).text(r.timeUtc).integer(optionalInt(r.utcOffset)).text(r.ringingBeganUtc);
    s.integer(optionalInt(r.port)).text(r.kind).text(r.cadence).integer(optionalInt(r.rings)).text(r.heardBy);
    s.real(r.burst1).real(r.pause1).real(r.burst2);
    s.integer(r.callerIdOn ? std::optional<long long>(*r.callerIdOn ? 1 : 0) : std::nullopt);
    s.text(r.number).text(r.name).text(r.privacy).text(r.listedName);
    s.text(r.screening).text(r.screeningEntry).text(r.screeningText).integer(r.screeningLogOnly ? 1 : 0);
    s.text(joinWords(r.done)).text(r.source);
    // A missing key is stored as NULL because the column is UNIQUE: any number of NULLs may stand
    // in it, but only one "". With "" the second row without a key would be refused.
    if (r.importKey.empty())
        s.integer(std::nullopt);
    else
        s.text(r.importKey);
}

// Expects a SELECT of id followed by ROW_COLUMNS. The counter moves one column per field, so a
// field read out of turn shifts all those after it.
HistoryRow readRow(const Statement& s) {
    HistoryRow r;
    int c = 0;
    r.id = s.integerAt(c++);
    r.entry = s.textAt(c++);
    r.timeLocal = s.textAt(c++);
    r.timeUtc = s.textAt(c++);
    r.utcOffset = s.optionalInt(c++);
    r.ringingBeganUtc = s.textAt(c++);
    r.port = s.optionalInt(c++);
    r.kind = s.textAt(c++);
    r.cadence = s.textAt(c++);
    r.rings = s.optionalInt(c++);
    r.heardBy = s.textAt(c++);
    r.burst1 = s.optionalReal(c++);
    r.pause1 = s.optionalReal(c++);
    r.burst2 = s.optionalReal(c++);
    // Looks at the column twice, for NULL and for the value, so the counter moves on by itself
    // below. NULL leaves callerIdOn unset, which is different from false.
    if (!s.nullAt(c)) r.callerIdOn = s.integerAt(c) != 0;
    ++c;
    r.number = s.textAt(c++);
    r.name = s.textAt(c++);
    r.privacy = s.textAt(c++);
    r.listedName = s.textAt(c++);
    r.screening = s.textAt(c++);
    r.screeningEntry = s.textAt(c++);
    r.screeningText = s.textAt(c++);
    r.screeningLogOnly = s.integerAt(c++) != 0;
    r.done = splitWords(s.textAt(c++));
    r.source = s.textAt(c++);
    r.importKey = s.textAt(c++);
    return r;
}

std::string insertSql() {
    std::string sql = std::string("INSERT INTO calls (") + ROW_COLUMNS + ") VALUES (?";
    // Starts at 1 because the first question mark is already in the text: 24 more make the 25.
    for (int i = 1; i < ROW_COLUMN_COUNT; ++i) sql += ", ?";
    return sql + ")";
}

// Makes the directories above a file that are missing, for the user alone.
void makeParentDirectories(const std::string& path) {
    // The search starts at 1 to pass over the root's slash: for "/a/b/c.db" it makes "/a" and then
    // "/a/b", not the file itself. Results are ignored, as a directory that exists already fails
    // here too; one that could not be made shows when the file is opened.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

// "[" counts as well, since it begins a set of characters in GLOB: "555[12]*" is a pattern.
bool hasPattern(const std::string& text) { return text.find_first_of("*?[") != std::string::npos; }
}  // namespace

// The statements used once a line or a call, prepared once.
struct HistoryDatabase::Cache {
    // Keyed by the full SQL text, so two texts that differ by a blank are two statements.
    std::map<std::string, std::unique_ptr<Statement>> statements;
};

namespace {
Statement& cached(std::map<std::string, std::unique_ptr<Statement>>& statements, sqlite3* db, const std::string& path,
                  const std::string& sql) {
    // If preparing throws, the empty entry stays and the next call for this text tries again. One
    // text has one statement, reset on each request, so a caller must be done with its rows before
    // the same text is asked for again.
    std::unique_ptr<Statement>& s = statements[sql];
    if (!s) s = std::make_unique<Statement>(db, path, sql);
    s->reset();
    return *s;
}
}  // namespace

const std::vector<HistoryMigration>& historyMigrations() {
    // Versions must ascend and the list must not be empty: the last entry is taken as the newest
    // version, and bringUpToDate() runs the steps in list order.
    static const std::vector<HistoryMigration> migrations = {{1, SCHEMA_1}};
    return migrations;
}

int historySchemaVersion() { return historyMigrations().back().version; }

HistoryError historyError(const std::string& path, sqlite3* db, int code) {
    // Both are read from the connection before anything else uses it, since its next call may
    // replace them. With no connection only the general words for the code are to be had.
    int system = db ? sqlite3_system_errno(db) : 0;
    std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    HistoryError e;
    std::string what;
    // The low byte is the primary code and the rest says more about it, as extended codes are
    // turned on in open(). SQLITE_BUSY_SNAPSHOT, 517, is 2 * 256 + 5, so it lands on SQLITE_BUSY,
    // 5.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        e.kind = HistoryError::BUSY;
        what = "locked by another program";
        break;
    case SQLITE_FULL:
        e.kind = HistoryError::FULL;
        what = "the disk is full";
        break;
    case SQLITE_NOTADB:
        e.kind = HistoryError::NOT_A_DATABASE;
        what = "not a database";
        break;
    case SQLITE_CORRUPT:
        e.kind = HistoryError::NOT_A_DATABASE;
        what = "a damaged database (" + detail + ")";
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
        e.kind = HistoryError::CANNOT_OPEN;
        what = (code & 0xFF) == SQLITE_READONLY ? "cannot be written" : "cannot be opened";
        if (system != 0) what += std::string(": ") + std::strerror(system);
        break;
    case SQLITE_IOERR:
        e.kind = HistoryError::OTHER;
        what = "input/output error";
        // A full disk can also come up as a failed write, so the system's error decides here and
        // callers see FULL in both cases.
        if (system == ENOSPC) {
            e.kind = HistoryError::FULL;
            what = "the disk is full";
        } else if (system != 0) {
            what += std::string(": ") + std::strerror(system);
        }
        break;
    // The kind stays OTHER, its initial value, and SQLite's own message is passed on.
    default: what = detail; break;
    }
    e.message = path + ": " + what;
    return e;
}

HistoryDatabase::HistoryDatabase(const std::string& path, Mode mode, const Options& options) : path_(path) {
    // The destructor does not run for an object whose constructor throws, so the connection is
    // closed here. SQLite may hand out a connection even when opening fails, and closing a null
    // one does nothing.
    try {
        open(mode, options);
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

HistoryDatabase::~HistoryDatabase() {
    // The statements are finalized before their connection is closed; left to the member's own
    // destruction they would go after it, and the connection would linger until then.
    cache_.reset();
    sqlite3_close_v2(db_);
}

HistoryStatement& HistoryDatabase::statement(const std::string& sql) {
    if (!cache_) cache_ = std::make_unique<Cache>();
    return cached(cache_->statements, db_, path_, sql);
}

void HistoryDatabase::open(Mode mode, const Options& options) {
    // Without SQLite's mutex on the connection, one HistoryDatabase must not be used by two
    // threads at the same moment.
    int flags = SQLITE_OPEN_NOMUTEX;
    // Looked at, and opened without waiting, before the library opens it by
    // its name: a FIFO or a device there would hold the library's open.
    HostFileTrouble trouble;
    if (mode == Mode::READ_ONLY) {
        int fd = openHostFile(path_, O_RDONLY, LinkRule::FOLLOW, trouble);
        if (fd < 0 && trouble.kind == HostFileTrouble::SYSTEM && trouble.error == ENOENT)
            throw HistoryError{HistoryError::MISSING, path_ + ": no call history there yet"};
        if (fd < 0) throw HistoryError{HistoryError::CANNOT_OPEN, path_ + ": cannot be opened: " + trouble.text()};
        ::close(fd);
        flags |= SQLITE_OPEN_READONLY;
    } else {
        makeParentDirectories(path_);
        // Made for its owner alone, as caller ID puts other people's
        // numbers in it; its WAL files take the same permissions.
        int fd = openHostFile(path_, O_WRONLY | O_CREAT, LinkRule::FOLLOW, trouble, 0600);
        if (fd < 0) throw HistoryError{HistoryError::CANNOT_OPEN, path_ + ": cannot be opened: " + trouble.text()};
        ::close(fd);
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    }
    int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) throw historyError(path_, db_, rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, options.busyMillis);
    // The limit belongs to this connection and is set before the schema is made, so the tables
    // count towards it as the rows do.
    if (options.pageLimit > 0) exec(db_, path_, "PRAGMA max_page_count = " + std::to_string(options.pageLimit));
    bringUpToDate(options.migrations ? *options.migrations : historyMigrations(), mode, options);
    if (mode == Mode::READ_WRITE) {
        // Every call on the disk once written, as the call log's lines are.
        exec(db_, path_, "PRAGMA synchronous = FULL");
    }
}

void HistoryDatabase::bringUpToDate(const std::vector<HistoryMigration>& migrations, Mode mode,
                                    const Options& options) {
    // The newest version is that of the table passed in, which need not be the built-in one.
    const int latest = migrations.back().version;
    long long application = pragmaNumber(db_, path_, "application_id");
    long long version = pragmaNumber(db_, path_, "user_version");
    if (application != APPLICATION_ID) {
        // A file open() has just created has no id, no version and nothing in its schema, and is
        // taken as ours. All three must hold: a database with neither number set but one table in
        // it is still refused as FOREIGN.
        bool empty = application == 0 && version == 0 && [&] {
            Statement s(db_, path_, "SELECT count(*) FROM sqlite_schema");
            return s.step() && s.integerAt(0) == 0;
        }();
        if (!empty)
            throw HistoryError{HistoryError::FOREIGN, path_ + ": a database of another program, not a call history"};
    }
    // Compared only after the application id, because in another program's file the same number
    // means something else.
    if (version > latest)
        throw HistoryError{HistoryError::NEWER, path_ + ": a call history of version " + std::to_string(version) +
                                                    ", newer than this korvel knows (" + std::to_string(latest) +
                                                    "): it is left as it is"};
    // A reader writes nothing over its own connection. Version 0 here is a file without a schema,
    // reported like one that does not exist.
    if (mode == Mode::READ_ONLY) {
        if (version == latest) return;
        if (version == 0) throw HistoryError{HistoryError::MISSING, path_ + ": no call history there yet"};
        // An older file is read as this korvel writes it: brought up to
        // date by a connection that may write, once.
        Options writer = options;
        // The constructor does the work and the object is closed again at the return. Opening for
        // writing does not enter this branch, so the recursion ends after one level; a file that
        // cannot be written makes the reader fail with that error.
        HistoryDatabase upToDate(path_, Mode::READ_WRITE, writer);
        return;
    }
    // WAL is kept in the file: once set, every connection reads beside the writer.
    exec(db_, path_, "PRAGMA journal_mode = WAL");
    if (version == latest) return;
    for (const HistoryMigration& step : migrations) {
        // A file of version 1 with steps 1, 2 and 3 skips the first and runs the other two, each
        // in a transaction of its own. If step 3 fails the file stays a whole version 2.
        if (step.version <= version) continue;
        // IMMEDIATE takes the write lock before the version is read again, so no other connection
        // can change it between that check and the commit.
        exec(db_, path_, "BEGIN IMMEDIATE");
        try {
            // Another korvel may have taken the same step meanwhile.
            long long now = pragmaNumber(db_, path_, "user_version");
            // The tables, the version and the application id are committed together; a crash in
            // between cannot leave tables with the old number, on which the step would run again
            // and fail.
            if (now < step.version) {
                exec(db_, path_, step.sql);
                exec(db_, path_, "PRAGMA user_version = " + std::to_string(step.version));
                exec(db_, path_, "PRAGMA application_id = " + std::to_string(APPLICATION_ID));
            }
            exec(db_, path_, "COMMIT");
        } catch (const HistoryError&) {
            // The result is ignored on purpose of keeping the first error: SQLite may have rolled
            // back by itself already, and this statement would then fail as well.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

int HistoryDatabase::version() const { return static_cast<int>(pragmaNumber(db_, path_, "user_version")); }

// The write lock is waited for here, not at the first row. SQLite does not nest transactions, so
// insert() must not be called between begin() and commit().
void HistoryDatabase::begin() { exec(db_, path_, "BEGIN IMMEDIATE"); }
void HistoryDatabase::commit() { exec(db_, path_, "COMMIT"); }
void HistoryDatabase::rollback() { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }

void HistoryDatabase::insert(const std::vector<HistoryRow>& rows) {
    // No rows, no transaction, and so no wait for the lock.
    if (rows.empty()) return;
    begin();
    try {
        for (const HistoryRow& row : rows) {
            // The same cached statement each time round, handed back reset, so the SQL is prepared
            // once for all the rows.
            Statement& s = statement(insertSql());
            bindRow(s, row);
            s.run();
        }
        commit();
    } catch (const HistoryError&) {
        rollback();
        throw;
    }
}

// Values are bound and only fixed text is put together. The bounds compare as text, which agrees
// with the order in time because the form has a fixed width, from the year down to the second.
std::vector<HistoryRow> HistoryDatabase::query(const HistoryQuery& q) {
    std::string sql = std::string("SELECT id, ") + ROW_COLUMNS + " FROM calls";
    std::vector<std::string> where;
    if (!q.since.empty()) where.emplace_back("time_local >= ?");
    if (!q.until.empty()) where.emplace_back("time_local <= ?");
    // GLOB minds upper and lower case and must match the whole number: "555*" finds "5551234" but
    // not "15551234".
    if (!q.number.empty()) where.emplace_back(hasPattern(q.number) ? "number GLOB ?" : "number = ?");
    if (!q.cadence.empty()) where.emplace_back("cadence = ?");
    for (size_t i = 0; i < where.size(); ++i) sql += (i == 0 ? " WHERE " : " AND ") + where[i];
    // A bounded day is found by its index and then put in order; with no
    // bound the index of the time gives the order itself.
    bool bounded = !q.since.empty() || !q.until.empty();
    // The + turns the column into an expression, which keeps SQLite from walking the time index
    // for the order. Rows of the same time go by id, the later one first.
    sql += bounded ? " ORDER BY +time_utc DESC, id DESC" : " ORDER BY time_utc DESC, id DESC";
    if (q.limit > 0) sql += " LIMIT ?";
    // Prepared for this one use, as the text varies with the filters. The values below must be
    // bound in the order their conditions were added above, with the limit last.
    Statement s(db_, path_, sql);
    if (!q.since.empty()) s.text(q.since);
    if (!q.until.empty()) s.text(q.until);
    if (!q.number.empty()) s.text(q.number);
    if (!q.cadence.empty()) s.text(q.cadence);
    if (q.limit > 0) s.integer(q.limit);
    std::vector<HistoryRow> rows;
    while (s.step()) rows.push_back(readRow(s));
    return rows;
}

long long HistoryDatabase::count() {
    Statement s(db_, path_, "SELECT count(*) FROM calls");
    return s.step() ? s.integerAt(0) : 0;
}

// Two tests come before the insert: the line's own key, and then the rows monitoring wrote. An
// empty key is stored as NULL, so the first test cannot find it.
ImportOutcome HistoryDatabase::importRow(const HistoryRow& row, int occurrence) {
    Statement& known = statement("SELECT 1 FROM calls WHERE import_key = ?");
    known.text(row.importKey);
    bool there = known.step();
    // Reset before going on, since a SELECT left standing on a row stays active on the connection.
    known.reset();
    if (there) return ImportOutcome::ALREADY_THERE;
    // The same call as monitoring wrote it: the same minute, kind, cadence,
    // rings and number, and (for a call) logged. Monitoring keeps the number
    // as it came, where the log cuts it to its first 20 characters.
    std::string minute = row.timeLocal.substr(0, 16);
    // For "2026-12-26T09:15:02" the minute is "2026-12-26T09:15", searched from :00 to :59. IS
    // lets an unknown ring count match another unknown one, where = would match nothing. Blanks
    // around `done` make "logged" count only as a whole word, at either end too. A number of
    // exactly 20 characters may have been cut, so it is also compared with the first 20 of the
    // stored one.
    Statement& same = statement(
        "SELECT count(*) FROM calls WHERE source = 'monitoring' AND time_local >= ? AND time_local <= ? AND "
        "entry = ? AND kind = ? AND cadence = ? AND rings IS ? AND "
        "(number = ? OR (length(?) = 20 AND substr(number, 1, 20) = ?)) AND "
        "(entry = 'caller-id' OR ' ' || done || ' ' LIKE '% logged %')");
    same.text(minute + ":00").text(minute + ":59").text(row.entry).text(row.kind).text(row.cadence);
    same.integer(row.rings ? std::optional<long long>(*row.rings) : std::nullopt);
    // Bound three times, once for each question mark the number stands at.
    same.text(row.number).text(row.number).text(row.number);
    long long monitored = same.step() ? same.integerAt(0) : 0;
    same.reset();
    // With two equal lines in the log and one monitored row, the first line gives 1 >= 1 and is
    // there already; the second gives 1 >= 2, which fails, and is added.
    if (monitored >= occurrence) return ImportOutcome::ALREADY_THERE;
    Statement& s = statement(insertSql());
    bindRow(s, row);
    s.run();
    return ImportOutcome::ADDED;
}
