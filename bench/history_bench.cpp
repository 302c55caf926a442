// The call history's costs: what handing a call to the history's writer
// costs the monitoring loop, beside writing it to the file there and then;
// and korvel --calls over a history of a million calls (the calls of a day,
// of a number, the newest), with the file's indexes and without them.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/history/calls_option.h"
#include "platform/history/history_database.h"
#include "platform/history/history_outlet.h"
#include "platform/history/history_time.h"

namespace {
const std::string SCRATCH = KORVEL_BENCH_SCRATCH "/history-bench";
constexpr long long MILLION = 1000000;

dos::CallReport aCall() {
    dos::CallReport call;
    call.kind = "incoming";
    call.cadence = "LL";
    call.rings = 4;
    call.time = "2026-12-26T09:15:02";
    call.number = "5551234";
    call.name = "SMITH JOHN";
    call.callerIdOn = true;
    call.port = 1;
    call.burst1 = 2.0;
    call.pause1 = 4.0;
    call.burst2 = 2.0;
    call.done = {"logged", "notify"};
    return call;
}

std::string freshFile(const std::string& name) {
    std::filesystem::create_directories(SCRATCH);
    std::string path = SCRATCH + "/" + name;
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    return path;
}

// The monitoring loop's part: the call's row is put together and queued;
// the writer writes on its own thread meanwhile.
void HistoryHandOver(benchmark::State& state) {
    HistoryOutlet::Options options;
    options.path = freshFile("hand-over.sqlite");
    std::shared_ptr<HistoryOutlet> outlet = HistoryOutlet::start(options);
    const FeedTime at{0, 1798294502LL * 1000000, 0};
    const FeedEvent ringing = RingingEvent{at, true}, rang = RingingEvent{at, false}, call = CallEvent{at, aCall()};
    for (auto _ : state) {
        outlet->take(ringing);
        outlet->take(rang);
        outlet->take(call);
    }
    outlet->awaitFinish(5);
}
BENCHMARK(HistoryHandOver)->Unit(benchmark::kMicrosecond);

// The yardstick: the same call written to the file on the loop's own thread
// (one transaction, on the disk before it returns).
void HistoryWrittenAtOnce(benchmark::State& state) {
    HistoryDatabase db(freshFile("at-once.sqlite"), HistoryDatabase::Mode::READ_WRITE);
    HistoryRow row;
    row.timeLocal = "2026-12-26T09:15:02";
    row.timeUtc = "2026-12-26T14:15:02Z";
    row.kind = "incoming";
    row.cadence = "LL";
    row.rings = 4;
    row.number = "5551234";
    row.done = {"logged", "notify"};
    for (auto _ : state) db.insert({row});
}
BENCHMARK(HistoryWrittenAtOnce)->Unit(benchmark::kMicrosecond);

// A million calls over ten years, about 274 a day, from 5000 numbers (about
// 200 calls each); made once and kept in the build folder.
const std::string& millionCalls() {
    static const std::string path = [] {
        std::string p = SCRATCH + "/million.sqlite";
        if (std::filesystem::exists(p)) {
            HistoryDatabase db(p, HistoryDatabase::Mode::READ_ONLY);
            if (db.count() == MILLION) return p;
        }
        p = freshFile("million.sqlite");
        HistoryDatabase db(p, HistoryDatabase::Mode::READ_WRITE);
        std::mt19937 random(42);
        const int64_t start = 1483228800;  // 2017-01-01
        const int64_t span = 10LL * 365 * 86400;
        const char* const cadences[] = {"LL", "SS", "SL"};
        std::vector<HistoryRow> rows;
        for (long long i = 0; i < MILLION; ++i) {
            int64_t t = start + span * i / MILLION + static_cast<int64_t>(random() % 60);
            HistoryRow r;
            r.timeLocal = localText(t, 0);
            r.timeUtc = utcText(t);
            r.utcOffset = 0;
            r.kind = "incoming";
            r.cadence = cadences[random() % 3];
            r.rings = static_cast<int>(1 + random() % 6);
            r.number = "555" + std::to_string(10000 + random() % 5000).substr(1);  // 5550000 to 5554999
            r.name = "CALLER " + r.number;
            r.done = {"logged"};
            rows.push_back(std::move(r));
            if (rows.size() == 20000) {
                db.insert(rows);
                rows.clear();
            }
        }
        db.insert(rows);
        return p;
    }();
    return path;
}

// The same million without the indexes of the time and the number.
const std::string& millionWithoutIndexes() {
    static const std::string path = [] {
        std::string p = freshFile("million-no-index.sqlite");
        std::filesystem::copy_file(millionCalls(), p);
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        sqlite3_exec(db, "DROP INDEX calls_by_time; DROP INDEX calls_by_local_time; DROP INDEX calls_by_number; VACUUM",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return p;
    }();
    return path;
}

HistoryQuery aDay() {
    HistoryQuery q;
    q.since = "2022-06-15T00:00:00";
    q.until = "2022-06-15T23:59:59";
    return q;
}
HistoryQuery aNumber() {
    HistoryQuery q;
    q.number = "5552345";
    return q;
}
HistoryQuery theNewest() {
    HistoryQuery q;
    q.limit = 20;
    return q;
}

void query(benchmark::State& state, const std::string& path, const HistoryQuery& q) {
    HistoryDatabase db(path, HistoryDatabase::Mode::READ_ONLY);
    size_t found = 0;
    for (auto _ : state) found = db.query(q).size();
    state.counters["calls"] = static_cast<double>(found);
}

// The whole of `korvel --calls --format csv` for a day: the file opened,
// the calls found and printed.
void CallsOfADayPrinted(benchmark::State& state) {
    CallsRequest request;
    request.query = aDay();
    request.format = HistoryFormat::CSV;
    const std::string& path = millionCalls();
    std::FILE* out = std::fopen("/dev/null", "w");
    for (auto _ : state) runCalls(request, path, out, stderr);
    std::fclose(out);
}

void CallsOfADay(benchmark::State& s) { query(s, millionCalls(), aDay()); }
void CallsOfANumber(benchmark::State& s) { query(s, millionCalls(), aNumber()); }
void TheNewestCalls(benchmark::State& s) { query(s, millionCalls(), theNewest()); }
void CallsOfADayWithoutIndexes(benchmark::State& s) { query(s, millionWithoutIndexes(), aDay()); }
void CallsOfANumberWithoutIndexes(benchmark::State& s) { query(s, millionWithoutIndexes(), aNumber()); }
void TheNewestCallsWithoutIndexes(benchmark::State& s) { query(s, millionWithoutIndexes(), theNewest()); }
}  // namespace

BENCHMARK(CallsOfADay)->Unit(benchmark::kMillisecond);
BENCHMARK(CallsOfANumber)->Unit(benchmark::kMillisecond);
BENCHMARK(TheNewestCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(CallsOfADayPrinted)->Unit(benchmark::kMillisecond);
BENCHMARK(CallsOfADayWithoutIndexes)->Unit(benchmark::kMillisecond);
BENCHMARK(CallsOfANumberWithoutIndexes)->Unit(benchmark::kMillisecond);
BENCHMARK(TheNewestCallsWithoutIndexes)->Unit(benchmark::kMillisecond);
