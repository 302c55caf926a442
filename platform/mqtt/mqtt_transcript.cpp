#include "platform/mqtt/mqtt_transcript.h"

#include <string>

MqttTranscript::MqttTranscript(const MqttSettings& settings, Transcript* transcript)
    : feed_(settings.topic, settings.homeAssistant), transcript_(transcript) {}

void MqttTranscript::take(const FeedEvent& event) {
    // The caller and the screening are not published.
    const auto* ringing = std::get_if<RingingEvent>(&event);
    const auto* ended = std::get_if<CallEvent>(&event);
    const auto* state = std::get_if<LineStateEvent>(&event);
    if (!ringing && !ended && !state) return;
    if (!connected_) {
        connected_ = true;
        publish(feed_.connected());
    }
    if (ringing) publish(feed_.ringing(ringing->ringing));
    if (ended) publish(feed_.call(ended->call));
    if (state) publish(feed_.lineState(state->state));
}

void MqttTranscript::beginFinish() {
    if (connected_) publish(feed_.ending());
}

// The payload's quotes as they are (it is JSON or a word, never quoted
// itself), every other byte the transcript escapes still escaped.
void MqttTranscript::publish(const MqttMessages& messages) {
    if (!transcript_) return;
    for (const MqttMessage& m : messages) {
        const std::string escaped = Transcript::escape(m.payload);
        std::string payload;
        for (size_t i = 0; i < escaped.size();) {
            if (escaped.compare(i, 4, "<22>") == 0) {
                payload += '"';
                i += 4;
            } else {
                payload += escaped[i++];
            }
        }
        transcript_->line("MQTT", m.topic + " " + payload);
    }
}

std::shared_ptr<Outlet> mqttTranscript(const MqttSettings& settings, Transcript* transcript) {
    if (settings.host.empty()) return nullptr;
    return std::make_shared<MqttTranscript>(settings, transcript);
}
