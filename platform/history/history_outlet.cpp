/*
 * Hands finished calls from the program's thread to a writer thread that puts them in the database
 * in batches. Rows built from feed events enter a bounded queue; the writer moves them to a second
 * list, writes a copy of that list, and clears it only after the write succeeded, so a failed
 * batch is tried again. One mutex guards the queue, counts, messages and flags the two threads
 * share, and one condition variable announces their changes. At the end beginFinish comes first,
 * awaitFinish sets the deadline, and endReport then counts what is left.
 */
#include "platform/history/history_outlet.h"

#include <time.h>

#include <algorithm>
#include <chrono>

#include "platform/feed/outlet_thread.h"

namespace {
// The most rows written in one transaction.
constexpr size_t LARGEST_BATCH = 100;

// Counts from an arbitrary start and is not moved by setting the clock, so a deadline made from it
// keeps its length.
double monotonicSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

HistoryOutlet::HistoryOutlet(const Options& options) : options_(options) {
    // With a capacity of 0 add would drop each row as it came.
    if (options_.capacity == 0) options_.capacity = 1;
}

HistoryOutlet::~HistoryOutlet() = default;

std::shared_ptr<HistoryOutlet> HistoryOutlet::start(const Options& options) {
    std::shared_ptr<HistoryOutlet> outlet(new HistoryOutlet(options));
    // The lambda's own shared_ptr keeps the outlet alive while run uses it, even if the owner lets
    // go first.
    if (!startOutletThread([self = outlet] { self->run(); })) {
        std::lock_guard lock(outlet->m_);
        outlet->noteProblem({HistoryError::OTHER, options.path + ": no thread to write it"});
        // No thread will set this, and without it awaitFinish would wait out its whole time.
        outlet->stopped_ = true;
    }
    return outlet;
}

// ---- the program's thread ---------------------------------------------------------------

void HistoryOutlet::take(const FeedEvent& event) {
    // Most of the work is outside the lock: assembly_ belongs to this thread, and only a completed
    // row reaches add.
    if (std::optional<HistoryRow> row = assembly_.take(event)) add(std::move(*row));
}

void HistoryOutlet::add(HistoryRow row) {
    {
        std::lock_guard lock(m_);
        // A row that comes after the finish began is discarded and not counted as dropped.
        if (finishing_) return;
        // Rows being written count too, so a slow write cannot let memory grow past the capacity.
        if (queue_.size() + onWay_.size() >= options_.capacity) {
            ++dropped_;
            // The oldest that waits goes; when every row is on its way, the new one.
            if (queue_.empty()) return;
            queue_.pop_front();
        }
        queue_.push_back(std::move(row));
    }
    changed_.notify_all();
}

void HistoryOutlet::beginFinish() {
    std::lock_guard lock(m_);
    if (finishing_) return;
    finishing_ = true;
    changed_.notify_all();
}

void HistoryOutlet::awaitFinish(double seconds) {
    // Called before the lock is taken, since beginFinish locks m_ itself and the mutex is not
    // recursive.
    beginFinish();
    std::unique_lock lock(m_);
    // The first call fixes the deadline; a later one neither extends it nor waits.
    if (awaited_) return;
    awaited_ = true;
    finishDeadline_ = monotonicSeconds() + std::max(0.0, seconds);
    changed_.notify_all();
    // An attempt under way takes up to the busy wait; past that and the
    // grace, the writer is left to the process's end.
    double until = finishDeadline_ + options_.database.busyMillis / 1000.0 + 0.5;
    // With 2 seconds of grace and the default busy wait of 250 ms, this returns after at most
    // about 2.75 seconds, or as soon as the writer has stopped. The wait releases m_, which the
    // writer needs to finish.
    changed_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, until - monotonicSeconds())),
                      [&] { return stopped_; });
}

// ---- what is said --------------------------------------------------------------------------

void HistoryOutlet::noteProblem(const HistoryError& error) {
    // Updated at each failure, though the notice is made once, so the end report gives the latest
    // cause.
    problem_ = error.message;
    if (problemSaid_) return;
    problemSaid_ = true;
    notice_ = "korvel: history: " + error.message + "; the calls wait in memory (at most " +
              std::to_string(options_.capacity) + ") and are written once it can be";
    changed_.notify_all();
}

std::string HistoryOutlet::takeNotice() {
    std::lock_guard lock(m_);
    std::string notice;
    notice.swap(notice_);
    return notice;
}

std::vector<std::string> HistoryOutlet::tend() {
    std::string notice = takeNotice();
    if (notice.empty()) return {};
    return {notice};
}

std::string HistoryOutlet::endReport() const {
    std::lock_guard lock(m_);
    std::string report;
    // Rows on their way count as unwritten, because a failed or unfinished batch stays in onWay_.
    size_t unwritten = queue_.size() + onWay_.size();
    if (!problem_.empty())
        report += "korvel: history: " + problem_ +
                  (unwritten > 0 ? "; " + plural(unwritten, "call was", "calls were") + " not written" : "") + "\n";
    else if (unwritten > 0)
        report += "korvel: history: " + plural(unwritten, "call was", "calls were") + " not written before the end\n";
    if (dropped_ > 0)
        report += "korvel: history: " + plural(dropped_, "call was", "calls were") + " dropped while " + options_.path +
                  " could not be written (at most " + std::to_string(options_.capacity) + " wait)\n";
    return report;
}

size_t HistoryOutlet::dropped() const {
    std::lock_guard lock(m_);
    return dropped_;
}

size_t HistoryOutlet::waiting() const {
    std::lock_guard lock(m_);
    return queue_.size() + onWay_.size();
}

long long HistoryOutlet::written() const {
    std::lock_guard lock(m_);
    return written_;
}

bool HistoryOutlet::waitWritten(long long count, double seconds) {
    std::unique_lock lock(m_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return written_ >= count; });
}

bool HistoryOutlet::awaitNotice(double seconds) {
    std::unique_lock lock(m_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return !notice_.empty(); });
}

std::string HistoryOutlet::waitForNotice(double seconds) {
    awaitNotice(seconds);
    return takeNotice();
}

void HistoryOutlet::retryNow() {
    std::lock_guard lock(m_);
    retryNow_ = true;
    changed_.notify_all();
}

// ---- the writer's thread -------------------------------------------------------------------

// Opens the database when it is not open, and writes the rows; false (the
// problem noted) when either could not be done.
bool HistoryOutlet::writeBatch(std::unique_ptr<HistoryDatabase>& db, const std::vector<HistoryRow>& batch) {
    try {
        if (!db)
            db = std::make_unique<HistoryDatabase>(options_.path, HistoryDatabase::Mode::READ_WRITE, options_.database);
        db->insert(batch);
        return true;
    } catch (const HistoryError& error) {
        // A lock or a full disk pass by themselves; anything else (a file
        // replaced, damaged, or not there) is opened afresh next time.
        if (error.kind != HistoryError::BUSY && error.kind != HistoryError::FULL) db.reset();
        std::lock_guard lock(m_);
        noteProblem(error);
        return false;
    }
}

void HistoryOutlet::run() {
    std::unique_ptr<HistoryDatabase> db;
    // The file is opened at once, so that a problem with it is said before
    // the first call waits.
    if (writeBatch(db, {})) {
        std::lock_guard lock(m_);
        problem_.clear();
    }
    double pause = options_.firstPause;
    // Half the capacity at most, so that the queue keeps room beside a full batch: 1000 gives 100,
    // 10 gives 5, and 1 gives 0, raised to 1 so that a row can move at all.
    const size_t batchSize = std::max<size_t>(1, std::min(LARGEST_BATCH, options_.capacity / 2));
    for (;;) {
        std::vector<HistoryRow> batch;
        {
            std::unique_lock lock(m_);
            changed_.wait(lock, [&] { return finishing_ || !queue_.empty() || !onWay_.empty(); });
            // Until awaitFinish sets a deadline it is infinite, so after beginFinish alone the
            // thread ends only when both lists are empty.
            if (finishing_ && ((queue_.empty() && onWay_.empty()) || monotonicSeconds() >= finishDeadline_)) break;
            // After a failure onWay_ still holds its rows; newer ones are added behind them up to
            // the batch size, which keeps the order.
            while (onWay_.size() < batchSize && !queue_.empty()) {
                onWay_.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            // A copy, so that the write runs without the lock and add is not held up by the disk.
            batch = onWay_;
        }
        if (writeBatch(db, batch)) {
            std::lock_guard lock(m_);
            written_ += static_cast<long long>(batch.size());
            onWay_.clear();
            problem_.clear();
            pause = options_.firstPause;
            changed_.notify_all();
            continue;
        }
        std::unique_lock lock(m_);
        // At the end there is no pause: the grace is what is left.
        if (finishing_) {
            if (monotonicSeconds() >= finishDeadline_) break;
            // Brief, to keep repeated failures from spinning, and it releases m_ so that
            // awaitFinish can set the deadline.
            changed_.wait_for(lock, std::chrono::duration<double>(std::min(0.05, pause)));
            continue;
        }
        // A retryNow that came during the attempt is still set here and skips this pause.
        changed_.wait_for(lock, std::chrono::duration<double>(pause), [&] { return finishing_ || retryNow_; });
        retryNow_ = false;
        // With the defaults the pauses are 1, 2, 4, 8 and then 10 seconds; a successful write
        // starts them over.
        pause = std::min(pause * 2, options_.longestPause);
    }
    // Closed before stopped_ is set, so whoever sees the writer stopped finds the database already
    // released.
    db.reset();
    std::lock_guard lock(m_);
    stopped_ = true;
    changed_.notify_all();
}

std::shared_ptr<Outlet> historyOutlet(const HistorySettings& settings) {
    if (settings.database.empty()) return nullptr;
    HistoryOutlet::Options options;
    options.path = settings.database;
    return HistoryOutlet::start(options);
}
