// MQTT on the simulated machine: nothing is sent; each message that would
// be published is written into the transcript as MQTT TOPIC PAYLOAD, from
// the same messages the real link publishes (platform/mqtt/mqtt_feed.h).
// As the real link connects at its first event, the connection's messages
// come then.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "line/transcript.h"
#include "platform/feed/command_inbox.h"
#include "platform/feed/outlet.h"
#include "platform/mqtt/mqtt_feed.h"
#include "platform/settings/korvel_conf.h"

class MqttTranscript : public Outlet {
public:
    // `transcript` may be nullptr: then nothing is written. With
    // `commands`, and [mqtt] commands on, the commands taken go there.
    MqttTranscript(const MqttSettings& settings, Transcript* transcript, MqttExtras extras = {},
                   CommandInbox* commands = nullptr);
    void take(const FeedEvent& event) override;
    bool wantsLineState() const override { return true; }
    std::vector<std::string> tend() override;
    void beginFinish() override;

    // A message the broker would deliver on `topic`, as the real link takes
    // it: written down (MQTT-IN TOPIC PAYLOAD) and taken as a command, or
    // refused, which the next tend says. Nothing comes before the link has
    // connected, nor without commands taken, as no topic is subscribed then.
    void deliver(const std::string& topic, const std::string& payload, bool retained);

private:
    void publish(const MqttMessages& messages);

    std::string prefix_;
    MqttFeed feed_;
    Transcript* transcript_;
    CommandInbox* commands_;
    bool connected_ = false;
    std::vector<std::string> refusals_;
};

// The outlet for the broker the scenario's settings name; nullptr for none.
std::shared_ptr<MqttTranscript> mqttTranscript(const MqttSettings& settings, Transcript* transcript,
                                               MqttExtras extras = {}, CommandInbox* commands = nullptr);
