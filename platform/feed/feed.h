// The feed: the one place where a call's report and the line's state go out
// of the machine. A backend keeps one, hands it what the program tells its
// call service, and the feed stamps each event with the time and gives it to
// every outlet subscribed, in the order they were subscribed. The outlets
// are subscribed by the backend's builder, once, when the feed is first
// used, so a run that never reports a call starts none of them.
//
// The feed lives on the program's thread; nothing it does waits for an
// outlet's device or network (platform/feed/outlet.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/feed/feed_event.h"
#include "platform/feed/outlet.h"

class Feed {
public:
    using Clock = std::function<FeedTime()>;
    using Builder = std::function<void(Feed&)>;

    // `clock` stamps each event; `build` subscribes the machine's outlets.
    Feed(Clock clock, Builder build);
    // An outlet not yet finished is finished at once.
    ~Feed();
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    // After those subscribed before it; nullptr (an outlet the settings do
    // not ask for) adds none.
    void subscribe(std::shared_ptr<Outlet> outlet);

    // The call service, as the program tells it (platform/dos.h).
    void ringing(bool ringing);
    void ring(int ring);
    void caller(const dos::CallerReport& caller);
    void screening(const dos::ScreeningReport& screening);
    void call(const dos::CallReport& call);
    void lineState(const dos::LineState& state);
    bool lineStateWanted();

    // To every outlet, in the order subscribed; nothing once finished.
    void publish(const FeedEvent& event);
    // Between the program's polls: the outlets' lines to say now, in order,
    // with how much each matters; or the lines alone.
    std::vector<OutletNotice> tendNotices();
    std::vector<std::string> tend();
    // Readable when an outlet's thread has something to say, until the next
    // tend; -1 where no descriptor could be had.
    int newsFd() const { return news_->fd(); }
    // The end of the program, once however often it is asked for: every
    // outlet puts its last on its way, then all of them together are given
    // up to graceSeconds for what is still on its way.
    void finish(double graceSeconds);
    bool finished() const { return finished_; }
    // What the outlets report at the end, in order; "" when all went well.
    std::string endReport() const;

private:
    void build();

    Clock clock_;
    Builder build_;
    bool built_ = false;
    bool finished_ = false;
    std::vector<std::shared_ptr<Outlet>> outlets_;
    std::shared_ptr<OutletNews> news_ = std::make_shared<OutletNews>();
};
