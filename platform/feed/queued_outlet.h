// An outlet that talks to a device or the network: the events wait in a
// bounded queue of its own, and a thread of its own delivers them, one at a
// time and in the order they happened, so that the program never waits for
// the device. Taking an event never blocks: a full queue drops its oldest
// event, and the end report says how many went so. The thread sleeps until
// an event comes, and never calls into the program.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/feed/outlet.h"

class QueuedOutlet : public Outlet {
public:
    // Called on the outlet's thread for each event. What it throws is said
    // once and at the end, and the next event is delivered as ever.
    using Deliver = std::function<void(const FeedEvent&)>;
    struct Options {
        std::string name;  // as its lines name it: "korvel: NAME: ..."
        size_t capacity = 1000;
        bool wantsLineState = false;
    };

    // The thread starts at once and holds what `deliver` holds until it
    // ends, which is after the finish: a delivery still held up past the
    // grace keeps that to itself, so the outlet may go at any time.
    QueuedOutlet(const Options& options, Deliver deliver);
    ~QueuedOutlet() override;
    QueuedOutlet(const QueuedOutlet&) = delete;
    QueuedOutlet& operator=(const QueuedOutlet&) = delete;

    void take(const FeedEvent& event) override;
    bool wantsLineState() const override { return wantsLineState_; }
    std::vector<std::string> tend() override;
    void wakeWith(const std::shared_ptr<OutletNews>& news) override;
    // The events waiting are still delivered, for as long as the grace lasts.
    void beginFinish() override;
    void awaitFinish(double seconds) override;
    std::string endReport() const override;

    // The events dropped from the full queue so far, and those waiting.
    size_t dropped() const;
    size_t waiting() const;

private:
    struct Shared;
    static void run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    bool wantsLineState_;
    bool finishing_ = false, awaited_ = false;
};
