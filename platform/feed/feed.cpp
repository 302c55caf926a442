/*
 * Stamps each event with the clock and passes it straight to the subscribed outlets, gathers what
 * they have to say, and ends them under one shared deadline. The builder runs lazily, at the first
 * publish or the first question whether line state is wanted. Once finished, the feed passes on no
 * more events.
 */
#include "platform/feed/feed.h"

#include <algorithm>
#include <chrono>
#include <utility>

Feed::Feed(Clock clock, Builder build) : clock_(std::move(clock)), build_(std::move(build)) {}

Feed::~Feed() { finish(0); }

void Feed::build() {
    if (built_) return;
    // Set before the builder runs, so a builder that publishes or asks about line state does not
    // start itself again.
    built_ = true;
    if (build_) build_(*this);
}

void Feed::subscribe(std::shared_ptr<Outlet> outlet) {
    if (!outlet) return;
    outlet->wakeWith(news_);
    outlets_.push_back(std::move(outlet));
}

void Feed::ringing(bool ringing) { publish(RingingEvent{clock_(), ringing}); }

void Feed::ring(int ring) { publish(RingEvent{clock_(), ring}); }

void Feed::caller(const dos::CallerReport& caller) { publish(CallerEvent{clock_(), caller}); }

void Feed::screening(const dos::ScreeningReport& screening) { publish(ScreeningEvent{clock_(), screening}); }

void Feed::call(const dos::CallReport& call) { publish(CallEvent{clock_(), call}); }

void Feed::lineState(const dos::LineState& state) { publish(LineStateEvent{clock_(), state}); }

bool Feed::lineStateWanted() {
    build();
    if (finished_) return false;
    return std::any_of(outlets_.begin(), outlets_.end(), [](const auto& o) { return o->wantsLineState(); });
}

void Feed::publish(const FeedEvent& event) {
    build();
    if (finished_) return;
    for (const auto& outlet : outlets_) outlet->take(event);
}

std::vector<OutletNotice> Feed::tendNotices() {
    // Taken first: what a thread says while the outlets are tended wakes the next wait.
    news_->take();
    std::vector<OutletNotice> notices;
    for (const auto& outlet : outlets_)
        for (OutletNotice& notice : outlet->tendNotices()) notices.push_back(std::move(notice));
    return notices;
}

std::vector<std::string> Feed::tend() {
    std::vector<std::string> lines;
    for (OutletNotice& notice : tendNotices()) lines.push_back(std::move(notice.line));
    return lines;
}

void Feed::finish(double graceSeconds) {
    if (finished_) return;
    finished_ = true;
    // Every outlet begins before the first is awaited, so their last deliveries can run side by
    // side within the grace.
    for (const auto& outlet : outlets_) outlet->beginFinish();
    // One grace for all: an outlet that takes long leaves the others less.
    using Steady = std::chrono::steady_clock;
    const Steady::time_point deadline =
        Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(graceSeconds));
    // With 2 seconds of grace and 1.5 spent on the first outlet, the second gets 0.5; past the
    // deadline the rest are still called, with 0.
    for (const auto& outlet : outlets_)
        outlet->awaitFinish(std::max(0.0, std::chrono::duration<double>(deadline - Steady::now()).count()));
}

std::string Feed::endReport() const {
    std::string report;
    for (const auto& outlet : outlets_) report += outlet->endReport();
    return report;
}
