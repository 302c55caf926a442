// MQTT on the simulated machine: nothing is sent; each message that would
// be published is written into the transcript as MQTT TOPIC PAYLOAD, from
// the same messages the real link publishes (platform/mqtt/mqtt_feed.h).
// As the real link connects at its first event, the connection's messages
// come then.
#pragma once

#include <memory>

#include "line/transcript.h"
#include "platform/feed/outlet.h"
#include "platform/mqtt/mqtt_feed.h"
#include "platform/settings/korvel_conf.h"

class MqttTranscript : public Outlet {
public:
    // `transcript` may be nullptr: then nothing is written.
    MqttTranscript(const MqttSettings& settings, Transcript* transcript);
    void take(const FeedEvent& event) override;
    bool wantsLineState() const override { return true; }
    void beginFinish() override;

private:
    void publish(const MqttMessages& messages);

    MqttFeed feed_;
    Transcript* transcript_;
    bool connected_ = false;
};

// The outlet for the broker the scenario's settings name; nullptr for none.
std::shared_ptr<Outlet> mqttTranscript(const MqttSettings& settings, Transcript* transcript);
