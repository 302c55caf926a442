#include "platform/mqtt/mqtt_feed.h"

#include <utility>

#include "platform/feed/feed_json.h"

namespace {

using Json = FeedJson;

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

}  // namespace

MqttFeed::MqttFeed(std::string prefix, bool homeAssistant, MqttExtras extras)
    : prefix_(std::move(prefix)), homeAssistant_(homeAssistant), extras_(std::move(extras)) {}

MqttMessage MqttFeed::retained(const std::string& leaf, const std::string& payload) const {
    return {prefix_ + "/" + leaf, payload, true, 1};
}

std::string MqttFeed::callJson(const dos::CallReport& call) { return jsonLine(callReportJson(call)); }

std::string MqttFeed::stateJson() const {
    return jsonLine(lineStateJson(state_, haveLastCall_ ? &lastCall_ : nullptr));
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

namespace {

// The buttons of the command topics, each its monitoring key's: the
// object's id, the name, the topic's leaf and the icon.
struct DiscoveryButton {
    const char* object;
    const char* name;
    const char* leaf;
    const char* icon;
};
constexpr DiscoveryButton KEY_BUTTONS[] = {
    {"forwarding_off", "forwarding off", "forwarding-off/set", "mdi:phone-forward-outline"},
    {"private_forwarding_off", "private forwarding off", "private-forwarding-off/set", "mdi:phone-forward-outline"},
    {"notify_off", "notify off", "notify-off/set", "mdi:bell-off"},
    {"answer_beep_hangup_off", "answer-beep-hangup off", "answer-beep-hangup-off/set", "mdi:phone-hangup"},
    {"wake_up_off", "wake-up off", "wake-up-off/set", "mdi:alarm-off"},
};

}  // namespace

// One device with four entities (with call screening on, a fifth: the
// calls blocked today; with commands taken, the buttons and the switch of
// the command topics), each tied to it by the device's identifier and its
// own unique id, both the installation's own (from the client id), and
// available while PREFIX/status says "online". The last caller, call
// forwarding and the count read the retained state, so they are known as
// soon as the home-automation system subscribes; the event of each call
// reads PREFIX/call, which is never retained, so that it fires once for
// each call and never for one that has been.
MqttMessages MqttFeed::discovery() const {
    std::string node = discoveryId(prefix_);
    std::string id = extras_.device.empty() ? node : discoveryId(extras_.device);
    Json device{{"identifiers", Json::array({id})},
                {"name", "korvel"},
                {"model", "korvel telephone line monitor"},
                {"sw_version", KORVEL_VERSION}};
    Json origin{{"name", "korvel"}, {"sw_version", KORVEL_VERSION}};
    auto entity = [&](const std::string& object, const std::string& name) {
        return Json{{"name", name},
                    {"unique_id", id + "_" + object},
                    {"availability_topic", statusTopic()},
                    {"payload_available", "online"},
                    {"payload_not_available", "offline"},
                    {"device", device},
                    {"origin", origin}};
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

    Json forwardingState = entity("call_forwarding", "call forwarding");
    forwardingState["state_topic"] = state;
    forwardingState["value_template"] = "{{ 'ON' if value_json.forwarding.on else 'OFF' }}";
    forwardingState["payload_on"] = "ON";
    forwardingState["payload_off"] = "OFF";
    forwardingState["icon"] = "mdi:phone-forward";

    // The call's JSON made the event: its type ("blocked" for a call the
    // line was taken for, "call" for every other), with the caller, the
    // cadence and the rings as the event's attributes.
    Json event = entity("call", "call");
    event["state_topic"] = prefix_ + "/call";
    event["event_types"] = extras_.screening ? Json::array({"call", "blocked"}) : Json::array({"call"});
    event["value_template"] =
        "{{ {'event_type': 'blocked' if value_json.screening is defined and value_json.screening == 'blocked' "
        "and not value_json['screening-log-only'] else 'call', 'number': value_json.number, "
        "'name': value_json.name, 'cadence': value_json.cadence, 'rings': value_json.rings, "
        "'kind': value_json.kind, 'time': value_json.time} | tojson }}";
    event["icon"] = "mdi:phone-incoming";

    MqttMessages config{{topic("sensor", "last_caller"), jsonLine(lastCaller), true, 1},
                        {topic("binary_sensor", "ringing"), jsonLine(ringing), true, 1},
                        {topic("binary_sensor", "call_forwarding"), jsonLine(forwardingState), true, 1},
                        {topic("event", "call"), jsonLine(event), true, 1}};

    if (extras_.screening) {
        Json blocked = entity("calls_blocked_today", "calls blocked today");
        blocked["state_topic"] = state;
        blocked["value_template"] = "{{ value_json['blocked-today'] }}";
        blocked["icon"] = "mdi:phone-cancel";
        config.push_back({topic("sensor", "calls_blocked_today"), jsonLine(blocked), true, 1});
    }
    if (extras_.commands) {
        Json block = entity("block_last_caller", "block last caller");
        block["command_topic"] = prefix_ + "/block/set";
        block["payload_press"] = "last";
        block["icon"] = "mdi:phone-remove";
        config.push_back({topic("button", "block_last_caller"), jsonLine(block), true, 1});
        for (const DiscoveryButton& b : KEY_BUTTONS) {
            Json button = entity(b.object, b.name);
            button["command_topic"] = prefix_ + "/" + b.leaf;
            button["payload_press"] = "PRESS";
            button["icon"] = b.icon;
            config.push_back({topic("button", b.object), jsonLine(button), true, 1});
        }
        // Forwarding on by command, and the state it reads back: on while
        // the line is forwarded, whoever switched it.
        Json forwarding = entity("forwarding", "forward calls");
        forwarding["command_topic"] = prefix_ + "/forwarding/set";
        forwarding["state_topic"] = state;
        forwarding["value_template"] = "{{ 'ON' if value_json.forwarding.on else 'OFF' }}";
        forwarding["payload_on"] = "ON";
        forwarding["payload_off"] = "OFF";
        forwarding["icon"] = "mdi:phone-forward";
        config.push_back({topic("switch", "forwarding"), jsonLine(forwarding), true, 1});
    }
    return config;
}
