#include "platform/mqtt/mqtt_feed.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <fstream>
#include <set>

namespace {

using Json = nlohmann::json;

dos::CallReport smithCall() {
    dos::CallReport call;
    call.kind = "incoming";
    call.cadence = "LL";
    call.rings = 3;
    call.time = "2026-12-26T09:15:02";
    call.number = "5551234";
    call.name = "SMITH JOHN";
    return call;
}

dos::LineState forwardedState() {
    dos::LineState s;
    s.monitoring = true;
    s.forwarding = {true, "555-0100", dos::ForwardingKind::PRIVATE, "A C T I V E"};
    s.notify = {true, "PENDING"};
    s.wakeUp = {false, "O F F"};
    return s;
}

std::vector<std::string> topics(const MqttMessages& messages) {
    std::vector<std::string> t;
    for (const auto& m : messages) t.push_back(m.topic);
    return t;
}

TEST(MqttFeed, CallJsonHasEveryKeyInItsOrder) {
    EXPECT_EQ(MqttFeed::callJson(smithCall()),
              R"({"time":"2026-12-26T09:15:02","kind":"incoming","cadence":"LL","rings":3,)"
              R"("number":"5551234","name":"SMITH JOHN","privacy":""})");
}

// With call screening on, what it decided follows the caller; with it off
// (above) the call has no key of it.
TEST(MqttFeed, CallJsonWithScreening) {
    dos::CallReport call = smithCall();
    call.screening = "blocked";
    call.screeningList = "block";
    call.screeningEntry = "+1 (555) 123-4567";
    call.screeningText = "car warranty";
    call.screeningLine = 3;
    EXPECT_EQ(MqttFeed::callJson(call),
              R"({"time":"2026-12-26T09:15:02","kind":"incoming","cadence":"LL","rings":3,)"
              R"("number":"5551234","name":"SMITH JOHN","privacy":"","screening":"blocked",)"
              R"("screening-log-only":false,"screening-entry":{"list":"block","pattern":"+1 (555) 123-4567",)"
              R"("text":"car warranty","line":3},"listed-name":""})");
    dos::CallReport none = smithCall();
    none.screening = "none";
    none.screeningLogOnly = true;
    Json parsed = Json::parse(MqttFeed::callJson(none));
    EXPECT_TRUE(parsed["screening-entry"].is_null());
    EXPECT_EQ(parsed["screening-log-only"], true);
    dos::LineState state = forwardedState();
    state.screening = true;
    state.blockedToday = 4;
    MqttFeed feed("korvel", false);
    EXPECT_EQ(Json::parse(feed.lineState(state).back().payload)["blocked-today"], 4);
}

// The count of calls blocked today comes with call screening on, the button
// that blocks the last caller with commands taken.
TEST(MqttFeed, DiscoveryOfScreeningAndCommands) {
    MqttMessages config = MqttFeed("home/korvel", true, {true, true}).discovery();
    ASSERT_EQ(config.size(), 5u);
    EXPECT_EQ(config[3].topic, "homeassistant/sensor/home_korvel/calls_blocked_today/config");
    Json count = Json::parse(config[3].payload);
    EXPECT_EQ(count["state_topic"], "home/korvel/state");
    EXPECT_EQ(count["value_template"], "{{ value_json['blocked-today'] }}");
    EXPECT_EQ(config[4].topic, "homeassistant/button/home_korvel/block_last_caller/config");
    Json button = Json::parse(config[4].payload);
    EXPECT_EQ(button["command_topic"], "home/korvel/block/set");
    EXPECT_EQ(button["payload_press"], "last");
    for (const char* key : {"name", "unique_id", "availability_topic", "device"}) EXPECT_TRUE(button.contains(key));
    EXPECT_EQ(MqttFeed("home/korvel", true, {true, false}).discovery().size(), 4u);
    EXPECT_EQ(MqttFeed("home/korvel", true, {false, true}).discovery().back().topic, config[4].topic);
}

TEST(MqttFeed, ABadByteInANameIsReplacedAndTheCallKept) {
    dos::CallReport call = smithCall();
    call.name = "M\xfcLLER";
    Json parsed = Json::parse(MqttFeed::callJson(call));
    EXPECT_EQ(parsed["name"], "M\xef\xbf\xbdLLER");
}

TEST(MqttFeed, ACallIsAnEventAndTheStateKeepsItAsTheLastCall) {
    MqttFeed feed("home/korvel", false);
    MqttMessages due = feed.call(smithCall());
    ASSERT_EQ(topics(due), (std::vector<std::string>{"home/korvel/call", "home/korvel/state"}));
    EXPECT_FALSE(due[0].retain);
    EXPECT_EQ(due[0].qos, 1);
    EXPECT_TRUE(due[1].retain);
    EXPECT_EQ(Json::parse(due[1].payload)["last-call"], Json::parse(due[0].payload));
}

TEST(MqttFeed, StateJson) {
    MqttFeed feed("korvel", false);
    MqttMessages due = feed.lineState(forwardedState());
    ASSERT_EQ(topics(due), (std::vector<std::string>{"korvel/status", "korvel/state"}));
    EXPECT_EQ(due[0].payload, "online");
    EXPECT_EQ(
        due[1].payload,
        R"({"monitoring":true,"forwarding":{"on":true,"number":"555-0100","kind":"private","shows":"A C T I V E"},)"
        R"("notify":{"on":true,"shows":"PENDING"},"answer-beep-hangup":{"on":false,"shows":""},)"
        R"("wake-up":{"on":false,"shows":"O F F"},"last-call":null})");
}

// Each message is due once, when what it tells changes.
TEST(MqttFeed, WhatIsDueWhen) {
    MqttFeed feed("korvel", false);
    dos::LineState state = forwardedState();
    EXPECT_EQ(feed.lineState(state).size(), 2u);  // status online, state
    EXPECT_TRUE(feed.lineState(state).empty());
    state.forwarding = {};
    EXPECT_EQ(topics(feed.lineState(state)), std::vector<std::string>{"korvel/state"});

    EXPECT_EQ(feed.ringing(true), (MqttMessages{{"korvel/ringing", "ON", true, 1}}));
    EXPECT_TRUE(feed.ringing(true).empty());
    EXPECT_EQ(feed.ringing(false), (MqttMessages{{"korvel/ringing", "OFF", true, 1}}));

    feed.ringing(true);
    EXPECT_EQ(feed.ending(), (MqttMessages{{"korvel/ringing", "OFF", true, 1}, {"korvel/status", "offline", true, 1}}));
    EXPECT_TRUE(feed.ending().empty());
}

TEST(MqttFeed, AConnectionGetsWhatStandsNow) {
    MqttFeed feed("korvel", false);
    EXPECT_TRUE(feed.connected().empty());  // nothing told yet
    feed.lineState(forwardedState());
    feed.ringing(true);
    MqttMessages now = feed.connected();
    ASSERT_EQ(topics(now), (std::vector<std::string>{"korvel/status", "korvel/ringing", "korvel/state"}));
    EXPECT_EQ(now[0].payload, "online");
    EXPECT_EQ(now[1].payload, "ON");
    for (const auto& m : now) EXPECT_TRUE(m.retain) << m.topic;
    feed.ending();
    EXPECT_EQ(feed.connected()[0].payload, "offline");
}

// The keys the home-automation system's discovery requires of each
// component, and of a device: a state topic; a unique id, without which an
// entity is tied to no device; the device's identifiers.
TEST(MqttFeed, DiscoveryHasTheSchemasRequiredKeys) {
    MqttFeed feed("home/korvel", true);
    MqttMessages config = feed.discovery();
    EXPECT_EQ(feed.connected(), config);  // announced on every connection, before anything else
    ASSERT_EQ(topics(config),
              (std::vector<std::string>{"homeassistant/sensor/home_korvel/last_caller/config",
                                        "homeassistant/binary_sensor/home_korvel/ringing/config",
                                        "homeassistant/binary_sensor/home_korvel/call_forwarding/config"}));
    std::set<std::string> uniqueIds;
    for (const MqttMessage& m : config) {
        SCOPED_TRACE(m.topic);
        EXPECT_TRUE(m.retain);
        Json c = Json::parse(m.payload);
        for (const char* key : {"name", "unique_id", "state_topic", "availability_topic", "device"})
            EXPECT_TRUE(c.contains(key)) << key;
        uniqueIds.insert(c["unique_id"].get<std::string>());
        EXPECT_EQ(c["availability_topic"], "home/korvel/status");
        EXPECT_EQ(c["payload_available"], "online");
        EXPECT_EQ(c["payload_not_available"], "offline");
        const Json& device = c["device"];
        ASSERT_TRUE(device["identifiers"].is_array());
        EXPECT_EQ(device["identifiers"], Json::array({"home_korvel"}));
        EXPECT_EQ(device["name"], "korvel");
        EXPECT_EQ(device["sw_version"], KORVEL_VERSION);
    }
    EXPECT_EQ(uniqueIds.size(), 3u);
    Json lastCaller = Json::parse(config[0].payload);
    EXPECT_EQ(lastCaller["state_topic"], "home/korvel/state");
    EXPECT_EQ(lastCaller["json_attributes_topic"], "home/korvel/state");
    Json ringing = Json::parse(config[1].payload);
    EXPECT_EQ(ringing["state_topic"], "home/korvel/ringing");
    EXPECT_EQ(ringing["payload_on"], "ON");
    EXPECT_EQ(ringing["payload_off"], "OFF");
}

}  // namespace

namespace {

// The dashboard card of examples/ names the entities that discovery makes:
// the component, then the device's name and the entity's, in lower case
// with '_' for every other character.
TEST(MqttFeed, TheExampleCardNamesTheDiscoveredEntities) {
    std::set<std::string> discovered;
    for (const MqttMessage& m : MqttFeed("korvel", true).discovery()) {
        Json c = Json::parse(m.payload);
        std::string component = m.topic.substr(m.topic.find('/') + 1);
        component = component.substr(0, component.find('/'));
        std::string slug = c["device"]["name"].get<std::string>() + "_" + c["name"].get<std::string>();
        for (char& ch : slug)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        discovered.insert(component + "." + slug);
    }
    std::ifstream card(std::string(KORVEL_SOURCE_DIR) + "/examples/home-assistant-card.yaml");
    ASSERT_TRUE(card);
    std::set<std::string> named;
    for (std::string line; std::getline(card, line);) {
        size_t at = line.find("entity: ");
        if (at != std::string::npos) named.insert(line.substr(at + 8));
    }
    EXPECT_EQ(named, discovered);
}

}  // namespace
