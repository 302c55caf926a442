/*
 * Keeps a slow delivery function from holding up the program: take puts events in a bounded queue,
 * and run, on a detached thread, pops them and delivers each with the lock released. One mutex
 * guards the shared state, and one condition variable serves both directions: it wakes the thread
 * for events or the finish, and awaitFinish for the thread's end. The state is reference-counted,
 * so it outlives the outlet while a delivery is still under way.
 */
#include "platform/feed/queued_outlet.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "platform/feed/outlet_thread.h"

// What the outlet and its thread share; the thread holds it until it ends.
struct QueuedOutlet::Shared {
    Options options;
    Deliver deliver;
    mutable std::mutex m;
    std::condition_variable changed;
    std::deque<FeedEvent> queue;
    size_t dropped = 0;
    bool finishing = false;  // deliver what waits, then end
    bool stopping = false;   // end after the delivery under way
    // Set when run leaves its loop or when no thread could be started; awaitFinish waits for it.
    bool ended = false;
    std::string problem;  // the first thing a delivery threw
    bool problemToSay = false;
    std::shared_ptr<OutletNews> news;  // wakes the program when there is a problem to say
};

QueuedOutlet::QueuedOutlet(const Options& options, Deliver deliver)
    : shared_(std::make_shared<Shared>()), wantsLineState_(options.wantsLineState) {
    shared_->options = options;
    shared_->deliver = std::move(deliver);
    // The lambda copies the shared pointer and not `this`, since the thread may outlast the
    // outlet.
    if (!startOutletThread([shared = shared_] { run(shared); })) {
        std::lock_guard lock(shared_->m);
        shared_->problem = "korvel: " + options.name + ": no thread to deliver its events";
        shared_->problemToSay = true;
        // With no thread to set this, awaitFinish would otherwise sit out its whole grace.
        shared_->ended = true;
    }
}

QueuedOutlet::~QueuedOutlet() {
    std::lock_guard lock(shared_->m);
    shared_->finishing = shared_->stopping = true;
    shared_->changed.notify_all();
}

void QueuedOutlet::run(const std::shared_ptr<Shared>& shared) {
    std::unique_lock lock(shared->m);
    for (;;) {
        // Stopping needs no test of its own here, because it is never set without finishing.
        shared->changed.wait(lock, [&] { return !shared->queue.empty() || shared->finishing; });
        // The queue can be empty here only when finishing, so a finish without stopping first
        // delivers everything that waits.
        if (shared->stopping || shared->queue.empty()) break;
        FeedEvent event = std::move(shared->queue.front());
        shared->queue.pop_front();
        lock.unlock();
        std::string failure;
        try {
            shared->deliver(event);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "an unknown failure";
        }
        lock.lock();
        if (!failure.empty() && shared->problem.empty()) {
            shared->problem = "korvel: " + shared->options.name + ": " + failure;
            shared->problemToSay = true;
            if (shared->news) shared->news->wake();
        }
    }
    shared->ended = true;
    shared->changed.notify_all();
}

void QueuedOutlet::take(const FeedEvent& event) {
    std::lock_guard lock(shared_->m);
    if (shared_->finishing) return;
    // With a capacity of 3 and A, B, C waiting, D pushes out A and leaves B, C, D. An event being
    // delivered has already left the queue and does not count.
    if (shared_->queue.size() >= shared_->options.capacity) {
        shared_->queue.pop_front();
        ++shared_->dropped;
    }
    shared_->queue.push_back(event);
    shared_->changed.notify_all();
}

std::vector<std::string> QueuedOutlet::tend() {
    std::lock_guard lock(shared_->m);
    if (!shared_->problemToSay) return {};
    shared_->problemToSay = false;
    return {shared_->problem};
}

void QueuedOutlet::wakeWith(const std::shared_ptr<OutletNews>& news) {
    std::lock_guard lock(shared_->m);
    shared_->news = news;
    // The constructor or an early delivery may have left a problem before there was anything to
    // wake.
    if (shared_->problemToSay && shared_->news) shared_->news->wake();
}

void QueuedOutlet::beginFinish() {
    if (finishing_) return;
    finishing_ = true;
    std::lock_guard lock(shared_->m);
    shared_->finishing = true;
    shared_->changed.notify_all();
}

void QueuedOutlet::awaitFinish(double seconds) {
    if (awaited_) return;
    awaited_ = true;
    beginFinish();
    std::unique_lock lock(shared_->m);
    shared_->changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return shared_->ended; });
    // What still waits is left undelivered; a delivery under way ends by itself.
    shared_->stopping = true;
    shared_->changed.notify_all();
}

std::string QueuedOutlet::endReport() const {
    std::lock_guard lock(shared_->m);
    const std::string& name = shared_->options.name;
    std::string report = shared_->problem.empty() ? "" : shared_->problem + "\n";
    auto events = [](size_t n) { return std::to_string(n) + (n == 1 ? " event" : " events"); };
    if (shared_->dropped > 0)
        report += "korvel: " + name + ": " + events(shared_->dropped) +
                  " dropped while it could not keep up (at most " + std::to_string(shared_->options.capacity) +
                  " wait)\n";
    // Until awaitFinish has been called the thread may still deliver these, so they are not yet
    // reported as lost.
    if (awaited_ && !shared_->queue.empty())
        report += "korvel: " + name + ": " + events(shared_->queue.size()) + " not delivered before the end\n";
    return report;
}

size_t QueuedOutlet::dropped() const {
    std::lock_guard lock(shared_->m);
    return shared_->dropped;
}

size_t QueuedOutlet::waiting() const {
    std::lock_guard lock(shared_->m);
    return shared_->queue.size();
}
