#include "platform/mqtt/mqtt_feed.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace {

using Json = nlohmann::ordered_json;

const char* forwardingKindName(dos::ForwardingKind kind) {
    switch (kind) {
    case dos::ForwardingKind::PRIVATE: return "private";
    case dos::ForwardingKind::THREE_WAY: return "three-way";
    case dos::ForwardingKind::SCHEDULED: break;
    }
    return "scheduled";
}

// With call screening on, what it decided follows the caller: the verdict,
// whether it was only noted (log-only), the entry that decided (null for
// none) and the allow list's name for the caller.
Json callObject(const dos::CallReport& call) {
    Json object{{"time", call.time},     {"kind", call.kind}, {"cadence", call.cadence}, {"rings", call.rings},
                {"number", call.number}, {"name", call.name}, {"privacy", call.privacy}};
    if (call.screening.empty()) return object;
    object["screening"] = call.screening;
    object["screening-log-only"] = call.screeningLogOnly;
    object["screening-entry"] = call.screeningEntry.empty() ? Json(nullptr)
                                                            : Json{{"list", call.screeningList},
                                                                   {"pattern", call.screeningEntry},
                                                                   {"text", call.screeningText},
                                                                   {"line", call.screeningLine}};
    object["listed-name"] = call.listedName;
    return object;
}

Json actionObject(const dos::ActionState& action) { return Json{{"on", action.on}, {"shows", action.shows}}; }

// A text that may stand in a discovery topic and a unique id: letters,
// digits, '_' and '-'; every other byte becomes '_'.
std::string discoveryId(const std::string& text) {
    std::string id;
    for (unsigned char c : text) {
        bool allowed =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        id += allowed ? static_cast<char>(c) : '_';
    }
    return id;
}

// Every payload is text the broker passes on as it is; a text that is not
// UTF-8 (a name from the modem in another code page) has its bad bytes
// replaced rather than the message lost.
std::string dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

MqttFeed::MqttFeed(std::string prefix, bool homeAssistant, MqttExtras extras)
    : prefix_(std::move(prefix)), homeAssistant_(homeAssistant), extras_(extras) {}

MqttMessage MqttFeed::retained(const std::string& leaf, const std::string& payload) const {
    return {prefix_ + "/" + leaf, payload, true, 1};
}

std::string MqttFeed::callJson(const dos::CallReport& call) { return dump(callObject(call)); }

std::string MqttFeed::stateJson() const {
    const dos::LineState& s = state_;
    Json state{
        {"monitoring", s.monitoring},
        {"forwarding", Json{{"on", s.forwarding.on},
                            {"number", s.forwarding.number},
                            {"kind", forwardingKindName(s.forwarding.kind)},
                            {"shows", s.forwarding.shows}}},
        {"notify", actionObject(s.notify)},
        {"answer-beep-hangup", actionObject(s.answerBeepHangup)},
        {"wake-up", actionObject(s.wakeUp)},
        {"last-call", haveLastCall_ ? callObject(lastCall_) : Json(nullptr)},
    };
    if (s.screening) state["blocked-today"] = s.blockedToday;
    return dump(state);
}

MqttMessages MqttFeed::call(const dos::CallReport& call) {
    lastCall_ = call;
    haveLastCall_ = true;
    // A call is an event: kept by the broker for nobody who comes later.
    MqttMessages due{{prefix_ + "/call", callJson(call), false, 1}};
    due.push_back(retained("state", stateJson()));
    stateTold_ = true;
    return due;
}

MqttMessages MqttFeed::ringing(bool ringing) {
    if (ringTold_ && ringing == ringing_) return {};
    ringTold_ = true;
    ringing_ = ringing;
    return {retained("ringing", ringing ? "ON" : "OFF")};
}

MqttMessages MqttFeed::lineState(const dos::LineState& state) {
    if (stateTold_ && state == state_) return {};
    state_ = state;
    MqttMessages due;
    if (!online_) {
        online_ = true;
        due.push_back(retained("status", "online"));
    }
    stateTold_ = true;
    due.push_back(retained("state", stateJson()));
    return due;
}

MqttMessages MqttFeed::ending() {
    MqttMessages due;
    if (ringTold_ && ringing_) due = ringing(false);
    if (!ended_) due.push_back(retained("status", "offline"));
    ended_ = true;
    return due;
}

MqttMessages MqttFeed::connected() const {
    MqttMessages due = homeAssistant_ ? discovery() : MqttMessages{};
    if (ended_)
        due.push_back(retained("status", "offline"));
    else if (online_)
        due.push_back(retained("status", "online"));
    if (ringTold_) due.push_back(retained("ringing", ringing_ ? "ON" : "OFF"));
    if (stateTold_) due.push_back(retained("state", stateJson()));
    return due;
}

// One device with three entities (with call screening on, a fourth: the
// calls blocked today; with commands taken, the button that blocks the last
// caller), each tied to it by the device's identifier and its own unique
// id, and available while PREFIX/status says "online". The last caller,
// call forwarding and the count read the retained state, so they are known
// as soon as the home-automation system subscribes.
MqttMessages MqttFeed::discovery() const {
    std::string node = discoveryId(prefix_);
    Json device{{"identifiers", Json::array({node})},
                {"name", "korvel"},
                {"model", "korvel telephone line monitor"},
                {"sw_version", KORVEL_VERSION}};
    auto entity = [&](const std::string& object, const std::string& name) {
        return Json{{"name", name},
                    {"unique_id", node + "_" + object},
                    {"availability_topic", statusTopic()},
                    {"payload_available", "online"},
                    {"payload_not_available", "offline"},
                    {"device", device}};
    };
    auto topic = [&](const std::string& component, const std::string& object) {
        return "homeassistant/" + component + "/" + node + "/" + object + "/config";
    };
    std::string state = prefix_ + "/state";

    Json lastCaller = entity("last_caller", "last caller");
    lastCaller["state_topic"] = state;
    lastCaller["value_template"] = "{{ value_json['last-call'].number if value_json['last-call'] else '' }}";
    lastCaller["json_attributes_topic"] = state;
    lastCaller["json_attributes_template"] =
        "{{ {'name': value_json['last-call'].name, 'cadence': value_json['last-call'].cadence, "
        "'time': value_json['last-call'].time} | tojson if value_json['last-call'] else '{}' }}";
    lastCaller["icon"] = "mdi:phone-incoming";

    Json ringing = entity("ringing", "ringing");
    ringing["state_topic"] = prefix_ + "/ringing";
    ringing["payload_on"] = "ON";
    ringing["payload_off"] = "OFF";
    ringing["icon"] = "mdi:phone-ring";

    Json forwarding = entity("call_forwarding", "call forwarding");
    forwarding["state_topic"] = state;
    forwarding["value_template"] = "{{ 'ON' if value_json.forwarding.on else 'OFF' }}";
    forwarding["payload_on"] = "ON";
    forwarding["payload_off"] = "OFF";
    forwarding["icon"] = "mdi:phone-forward";

    MqttMessages config{{topic("sensor", "last_caller"), dump(lastCaller), true, 1},
                        {topic("binary_sensor", "ringing"), dump(ringing), true, 1},
                        {topic("binary_sensor", "call_forwarding"), dump(forwarding), true, 1}};

    if (extras_.screening) {
        Json blocked = entity("calls_blocked_today", "calls blocked today");
        blocked["state_topic"] = state;
        blocked["value_template"] = "{{ value_json['blocked-today'] }}";
        blocked["icon"] = "mdi:phone-cancel";
        config.push_back({topic("sensor", "calls_blocked_today"), dump(blocked), true, 1});
    }
    if (extras_.commands) {
        Json block = entity("block_last_caller", "block last caller");
        block["command_topic"] = prefix_ + "/block/set";
        block["payload_press"] = "last";
        block["icon"] = "mdi:phone-remove";
        config.push_back({topic("button", "block_last_caller"), dump(block), true, 1});
    }
    return config;
}
