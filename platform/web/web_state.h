// What the web page knows of the line: the call service's reports as they
// come (the line's state, the ringing, the caller, screening's decision,
// the calls) and what the service manager is told (the status line, the
// warnings: a port that is missing and why). The program's thread puts
// them in; the page's threads read them and wait for what comes next.
// Every member locks for a moment only and never waits for a reader.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dos.h"

// One event of the page's stream: its number, its name ("state",
// "ringing", "caller", "screening", "call", "status") and its data, a JSON
// object on one line.
struct WebEvent {
    uint64_t id = 0;
    std::string name;
    std::string data;
};

class WebState {
public:
    // `keep`: how many events a stream that fell behind may still catch up on.
    explicit WebState(size_t keep = 256);

    // `at` is the local time it happened, "2026-12-26T09:15:02".
    void ringing(bool ringing, const std::string& at);
    void caller(const dos::CallerReport& caller, const std::string& at);
    void screening(const dos::ScreeningReport& screening, const std::string& at);
    void call(const dos::CallReport& call);
    void lineState(const dos::LineState& state);
    void status(const std::string& line);
    void warning(const std::string& line);
    // The end: every waiting stream is let go.
    void close();

    // GET /api/state: the line's state now, with the last call, in the form
    // every outlet gives it (platform/feed/feed_json.h).
    std::string stateJson() const;
    // The whole line now, for a page that opens (docs/web.md): the state,
    // ringing, the caller, screening's decision, the status line and the
    // trouble of the port; with the number of the last event in it.
    std::string lineJson() const;
    uint64_t lastEventId() const;

    // The events after `after`, waiting up to `wait` for one when there are
    // none yet. `behind` is set when some of them are no longer kept (the
    // stream starts again from lineJson). Empty at the end or after the wait.
    std::vector<WebEvent> eventsAfter(uint64_t after, std::chrono::milliseconds wait, bool& behind);
    bool closed() const;

private:
    void add(const std::string& name, const std::string& data);  // the lock held
    std::string lineJsonLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    size_t keep_;
    std::deque<WebEvent> events_;
    uint64_t nextId_ = 1;
    bool closed_ = false;

    dos::LineState state_;
    bool stateKnown_ = false;
    bool haveLastCall_ = false;
    dos::CallReport lastCall_;
    bool ringing_ = false;
    std::string ringingSince_;
    bool haveCaller_ = false;
    dos::CallerReport caller_;
    std::string callerAt_;
    bool haveScreening_ = false;
    dos::ScreeningReport screening_;
    std::string status_, trouble_;
};
