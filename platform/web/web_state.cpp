#include "platform/web/web_state.h"

#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;

const char* forwardingKindName(dos::ForwardingKind kind) {
    switch (kind) {
    case dos::ForwardingKind::PRIVATE: return "private";
    case dos::ForwardingKind::THREE_WAY: return "three-way";
    case dos::ForwardingKind::COMMAND: return "command";
    case dos::ForwardingKind::SCHEDULED: break;
    }
    return "scheduled";
}

Json callObject(const dos::CallReport& call) {
    return Json{{"time", call.time},     {"kind", call.kind}, {"cadence", call.cadence}, {"rings", call.rings},
                {"number", call.number}, {"name", call.name}, {"privacy", call.privacy}};
}

Json actionObject(const dos::ActionState& action) { return Json{{"on", action.on}, {"shows", action.shows}}; }

Json stateObject(const dos::LineState& s, const dos::CallReport* lastCall) {
    return Json{
        {"monitoring", s.monitoring},
        {"forwarding", Json{{"on", s.forwarding.on},
                            {"number", s.forwarding.number},
                            {"kind", forwardingKindName(s.forwarding.kind)},
                            {"shows", s.forwarding.shows}}},
        {"notify", actionObject(s.notify)},
        {"answer-beep-hangup", actionObject(s.answerBeepHangup)},
        {"wake-up", actionObject(s.wakeUp)},
        {"last-call", lastCall ? callObject(*lastCall) : Json(nullptr)},
    };
}

Json callerObject(const dos::CallerReport& caller, const std::string& at) {
    return Json{{"number", caller.number}, {"name", caller.name}, {"privacy", caller.privacy}, {"at", at}};
}

Json screeningObject(const dos::ScreeningReport& s) {
    return Json{{"verdict", s.verdict}, {"entry", s.entry}, {"text", s.text}, {"log-only", s.logOnly}};
}

// A text that is not UTF-8 (a name from the modem in another code page) has
// its bad bytes replaced rather than the event lost.
std::string dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }
}  // namespace

std::string lineStateJson(const dos::LineState& state, const dos::CallReport* lastCall) {
    return dump(stateObject(state, lastCall));
}

std::string callJson(const dos::CallReport& call) { return dump(callObject(call)); }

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
    add("ringing", dump(Json{{"ringing", ringing}, {"at", at}}));
}

void WebState::caller(const dos::CallerReport& caller, const std::string& at) {
    std::lock_guard<std::mutex> lock(mutex_);
    haveCaller_ = true;
    caller_ = caller;
    callerAt_ = at;
    add("caller", dump(callerObject(caller, at)));
}

void WebState::screening(const dos::ScreeningReport& screening, const std::string& at) {
    std::lock_guard<std::mutex> lock(mutex_);
    haveScreening_ = true;
    screening_ = screening;
    Json object = screeningObject(screening);
    object["at"] = at;
    add("screening", dump(object));
}

void WebState::call(const dos::CallReport& call) {
    std::lock_guard<std::mutex> lock(mutex_);
    haveLastCall_ = true;
    lastCall_ = call;
    add("call", callJson(call));
    add("state", dump(stateObject(state_, &lastCall_)));
}

void WebState::lineState(const dos::LineState& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stateKnown_ && state == state_) return;
    stateKnown_ = true;
    state_ = state;
    add("state", dump(stateObject(state_, haveLastCall_ ? &lastCall_ : nullptr)));
}

void WebState::status(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (line == status_) return;
    status_ = line;
    // Monitoring again: whatever kept the port away is over.
    if (line.rfind("monitoring", 0) == 0) trouble_.clear();
    add("status", dump(Json{{"status", status_}, {"trouble", trouble_}}));
}

void WebState::warning(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    trouble_ = line;
    add("status", dump(Json{{"status", status_}, {"trouble", trouble_}}));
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
    return dump(stateObject(state_, haveLastCall_ ? &lastCall_ : nullptr));
}

std::string WebState::lineJsonLocked() const {
    Json line{
        {"id", nextId_ - 1},
        {"version", KORVEL_VERSION},
        {"state", stateObject(state_, haveLastCall_ ? &lastCall_ : nullptr)},
        {"ringing", ringing_},
        {"ringing-since", ringing_ ? Json(ringingSince_) : Json(nullptr)},
        {"caller", haveCaller_ ? callerObject(caller_, callerAt_) : Json(nullptr)},
        {"screening", haveScreening_ ? screeningObject(screening_) : Json(nullptr)},
        {"status", status_},
        {"trouble", trouble_},
    };
    return dump(line);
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
