// The call history as an outlet of a call, on the real machine: the feed's
// events are put together into rows on the program's thread, which never
// waits for the disk, and a thread of its own writes them to the database.
//
// It keeps a queue of its own rather than a QueuedOutlet's: a row that could
// not be written is kept and written once it can be, where a QueuedOutlet
// delivers an event once and forgets it. A database that cannot be written
// for a while (locked by another program, a full disk, a file that is not a
// database) costs the line nothing: the rows wait in a bounded queue and are
// written once it can be, tried again with growing pauses; the problem is
// said once, and at the end what was dropped from the full queue and what
// could not be written.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/feed/outlet.h"
#include "platform/history/call_assembly.h"
#include "platform/history/history_database.h"
#include "platform/history/history_row.h"
#include "platform/settings/korvel_conf.h"

class HistoryOutlet : public Outlet {
public:
    struct Options {
        std::string path;
        // At most this many rows wait for the disk; a newer one pushes out
        // the oldest not yet on its way.
        size_t capacity = 1000;
        // The pauses between attempts after a failure: the first, doubling up to the last.
        double firstPause = 1, longestPause = 10;
        HistoryDatabase::Options database = {250, 0, nullptr};
    };

    // Starts the writer, which opens the database at once; returns at once.
    // The thread holds the outlet until it ends, which is after the finish,
    // so the owner may let go of it at any time after that.
    static std::shared_ptr<HistoryOutlet> start(const Options& options);
    ~HistoryOutlet() override;
    HistoryOutlet(const HistoryOutlet&) = delete;
    HistoryOutlet& operator=(const HistoryOutlet&) = delete;

    // The ringing, the caller, screening's decision and the call; the
    // line's state is not read. None waits for the disk.
    void take(const FeedEvent& event) override;
    // A problem to say now, once: "korvel: history: ...".
    std::vector<std::string> tend() override;
    // The end: what waits goes on being written, with no pause between
    // attempts, until awaitFinish's grace is over (an attempt under way
    // is given the database's busy wait besides, so that the end report
    // tells truly what was written); then the thread ends.
    void beginFinish() override;
    void awaitFinish(double seconds) override;
    // The rows dropped, and a problem that remained with the rows it kept
    // from the disk; "" when all went well.
    std::string endReport() const override;

    // For the tests: the counts so far, and waits (at most `seconds`) for
    // rows written, for a notice, and for a pause cut short.
    size_t dropped() const;
    size_t waiting() const;
    long long written() const;
    bool waitWritten(long long count, double seconds);
    bool awaitNotice(double seconds);           // one waits to be said
    std::string waitForNotice(double seconds);  // and is taken
    // The pause before the next attempt cut short once.
    void retryNow();

private:
    explicit HistoryOutlet(const Options& options);
    void add(HistoryRow row);  // the program's thread
    void run();                // the writer's thread
    bool writeBatch(std::unique_ptr<HistoryDatabase>& db, const std::vector<HistoryRow>& batch);
    void noteProblem(const HistoryError& error);  // m_ held
    std::string takeNotice();

    Options options_;
    CallAssembly assembly_;  // the program's thread only

    mutable std::mutex m_;
    std::condition_variable changed_;
    std::deque<HistoryRow> queue_;   // not yet on its way
    std::vector<HistoryRow> onWay_;  // taken by the writer, written or kept on failure
    size_t dropped_ = 0;
    long long written_ = 0;
    std::string problem_;       // the latest failure's words; "" once a write went through
    bool problemSaid_ = false;  // a problem was said once this run
    std::string notice_;        // to say at the next tend
    bool finishing_ = false, retryNow_ = false, stopped_ = false;
    bool awaited_ = false;
    // Monotonic seconds; none until awaitFinish gives the grace.
    double finishDeadline_ = std::numeric_limits<double>::infinity();
};

// The outlet of korvel.conf's [history] database, started; nullptr for ""
// (the history is off).
std::shared_ptr<Outlet> historyOutlet(const HistorySettings& settings);
