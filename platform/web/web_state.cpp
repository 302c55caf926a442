#include "platform/web/web_state.h"

#include "platform/feed/feed_json.h"

namespace {
using Json = FeedJson;

Json callerObject(const dos::CallerReport& caller, const std::string& at) {
    return Json{{"number", caller.number}, {"name", caller.name}, {"privacy", caller.privacy}, {"at", at}};
}

Json screeningObject(const dos::ScreeningReport& s) {
    return Json{{"verdict", s.verdict}, {"entry", s.entry}, {"text", s.text}, {"log-only", s.logOnly}};
}

}  // namespace

WebState::WebState(size_t keep) : keep_(keep) {}

void WebState::add(const std::string& name, const std::string& data) {
    events_.push_back({nextId_++, name, data});
    while (events_.size() > keep_) events_.pop_front();
    changed_.notify_all();
}

void WebState::ringing(bool ringing, const std::string& at) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ringing && !ringing_) {
        ringingSince_ = at;
        // A new call: what was told of the one before is no longer its own.
        haveCaller_ = haveScreening_ = false;
    }
    ringing_ = ringing;
    add("ringing", jsonLine(Json{{"ringing", ringing}, {"at", at}}));
}

void WebState::caller(const dos::CallerReport& caller, const std::string& at) {
    std::lock_guard<std::mutex> lock(mutex_);
    haveCaller_ = true;
    caller_ = caller;
    callerAt_ = at;
    add("caller", jsonLine(callerObject(caller, at)));
}

void WebState::screening(const dos::ScreeningReport& screening, const std::string& at) {
    std::lock_guard<std::mutex> lock(mutex_);
    haveScreening_ = true;
    screening_ = screening;
    Json object = screeningObject(screening);
    object["at"] = at;
    add("screening", jsonLine(object));
}

void WebState::call(const dos::CallReport& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    haveLastCall_ = true;
    lastCall_ = call;
    add("call", jsonLine(callReportJson(call)));
    add("state", jsonLine(lineStateJson(state_, &lastCall_)));
}

void WebState::lineState(const dos::LineState& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stateKnown_ && state == state_) return;
    stateKnown_ = true;
    state_ = state;
    add("state", jsonLine(lineStateJson(state_, haveLastCall_ ? &lastCall_ : nullptr)));
}

void WebState::status(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (line == status_) return;
    status_ = line;
    // Monitoring again: whatever kept the port away is over.
    if (line.rfind("monitoring", 0) == 0) trouble_.clear();
    add("status", jsonLine(Json{{"status", status_}, {"trouble", trouble_}}));
}

void WebState::warning(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    trouble_ = line;
    add("status", jsonLine(Json{{"status", status_}, {"trouble", trouble_}}));
}

void WebState::close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

bool WebState::closed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}

std::string WebState::stateJson() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jsonLine(lineStateJson(state_, haveLastCall_ ? &lastCall_ : nullptr));
}

std::string WebState::lineJsonLocked() const {
    Json line{
        {"id", nextId_ - 1},
        {"version", KORVEL_VERSION},
        {"state", lineStateJson(state_, haveLastCall_ ? &lastCall_ : nullptr)},
        {"ringing", ringing_},
        {"ringing-since", ringing_ ? Json(ringingSince_) : Json(nullptr)},
        {"caller", haveCaller_ ? callerObject(caller_, callerAt_) : Json(nullptr)},
        {"screening", haveScreening_ ? screeningObject(screening_) : Json(nullptr)},
        {"status", status_},
        {"trouble", trouble_},
    };
    return jsonLine(line);
}

std::string WebState::lineJson() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lineJsonLocked();
}

uint64_t WebState::lastEventId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return nextId_ - 1;
}

std::vector<WebEvent> WebState::eventsAfter(uint64_t after, std::chrono::milliseconds wait, bool& behind) {
    std::unique_lock<std::mutex> lock(mutex_);
    behind = false;
    changed_.wait_for(lock, wait, [&] { return closed_ || nextId_ - 1 > after; });
    std::vector<WebEvent> out;
    if (closed_) return out;
    if (!events_.empty() && events_.front().id > after + 1) behind = true;
    for (const WebEvent& e : events_)
        if (e.id > after) out.push_back(e);
    return out;
}
