// An outlet of a call: one of the places a call's report and the line's
// state go out to (the call command, a message broker, ...). The feed
// (platform/feed/feed.h) hands every outlet the same events.
//
// Every member is called on the program's thread, and none may wait for
// anything outside: an outlet that talks to a device or the network does
// that on a thread of its own, from a bounded queue of its own
// (platform/feed/queued_outlet.h), and that thread never calls into the
// program.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/feed/feed_event.h"

// A line an outlet has to say now, and how much it matters (the journal
// files it at that priority).
struct OutletNotice {
    dos::NoticeLevel level = dos::NoticeLevel::WARNING;
    std::string line;
    bool operator==(const OutletNotice&) const = default;
};

// How an outlet's thread wakes the program's thread, which may be asleep in
// a long wait, once it has something to say: the program's waits watch the
// descriptor, and the program takes what there is at its next tend. Safe
// from any thread; a thread may hold it past the feed's end.
class OutletNews {
public:
    OutletNews();
    ~OutletNews();
    OutletNews(const OutletNews&) = delete;
    OutletNews& operator=(const OutletNews&) = delete;
    void wake();
    // Readable once woken, until taken; -1 where no descriptor could be had.
    int fd() const { return fd_; }
    void take();

private:
    int fd_ = -1;
};

class Outlet {
public:
    virtual ~Outlet() = default;

    // Each event, in the order they happened; returns at once. An outlet
    // ignores the kinds of event it does not read.
    virtual void take(const FeedEvent& event) = 0;
    // Whether it reads the line's state: the program puts the state
    // together only when some outlet does.
    virtual bool wantsLineState() const { return false; }
    // Between the program's polls: what has ended is collected, and what is
    // to be said now comes back, a line each ("korvel: ...", without the
    // line end).
    virtual std::vector<std::string> tend() { return {}; }
    // The same with how much each line matters: tend's lines are warnings,
    // unless an outlet says otherwise here instead.
    virtual std::vector<OutletNotice> tendNotices() {
        std::vector<OutletNotice> notices;
        for (std::string& line : tend()) notices.push_back({dos::NoticeLevel::WARNING, std::move(line)});
        return notices;
    }
    // How to wake the program once its thread has something to say; given
    // once, when it is subscribed. An outlet with no thread of its own needs
    // none: what it says comes from the program's own calls.
    virtual void wakeWith(const std::shared_ptr<OutletNews>& news) { (void)news; }
    // The end of the program, in two steps, each taken once. beginFinish:
    // the last of it is put on its way, without waiting. awaitFinish: it is
    // given up to that many seconds for what is still on its way.
    virtual void beginFinish() {}
    virtual void awaitFinish(double seconds) { (void)seconds; }
    // For the error output at the end: what went wrong, lines that end in
    // '\n'; "" when all went well.
    virtual std::string endReport() const { return ""; }
};

// An outlet that could not be set up (a file it needs cannot be read): it
// takes nothing, and says why once at the next tend and again at the end.
class UnusableOutlet : public Outlet {
public:
    explicit UnusableOutlet(std::string problem) : problem_(std::move(problem)) {}
    void take(const FeedEvent&) override {}
    std::vector<std::string> tend() override {
        if (said_) return {};
        said_ = true;
        return {problem_};
    }
    std::string endReport() const override { return problem_ + "\n"; }

private:
    std::string problem_;
    bool said_ = false;
};
