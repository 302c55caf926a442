// An outlet for the tests: it keeps every event it takes, in a log it may
// share with others (so that the order across outlets shows), counts each
// step of the end, and says what it is given to say.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/feed/outlet.h"

class RecordingOutlet : public Outlet {
public:
    // Each event as "NAME KIND", its time beside it.
    struct Entry {
        std::string what;
        FeedTime at;
    };

    explicit RecordingOutlet(std::string name, std::vector<Entry>* log = nullptr, bool wantsState = false)
        : name_(std::move(name)), log_(log ? log : &own_), wantsState_(wantsState) {}

    void take(const FeedEvent& event) override {
        static const char* const KINDS[] = {"ringing", "caller", "screening", "call", "state", "ring"};
        log_->push_back({name_ + " " + KINDS[event.index()], timeOf(event)});
        events.push_back(event);
    }
    bool wantsLineState() const override { return wantsState_; }
    std::vector<std::string> tend() override {
        ++tends;
        std::vector<std::string> lines;
        lines.swap(toSay);
        return lines;
    }
    void wakeWith(const std::shared_ptr<OutletNews>& given) override { news = given; }
    void beginFinish() override { ++begun; }
    void awaitFinish(double seconds) override {
        ++awaited;
        graceGiven = seconds;
    }
    std::string endReport() const override { return report; }

    const std::vector<Entry>& log() const { return *log_; }

    std::vector<FeedEvent> events;
    std::vector<std::string> toSay;
    std::shared_ptr<OutletNews> news;  // as the feed gave it
    std::string report;
    int tends = 0, begun = 0, awaited = 0;
    double graceGiven = -1;

private:
    std::string name_;
    std::vector<Entry> own_;
    std::vector<Entry>* log_;
    bool wantsState_;
};
