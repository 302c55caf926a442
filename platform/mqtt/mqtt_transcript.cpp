#include "platform/mqtt/mqtt_transcript.h"

#include <string>

#include "platform/mqtt/mqtt_commands.h"

namespace {
MqttExtras withCommands(MqttExtras extras, const MqttSettings& settings, const CommandInbox* commands) {
    extras.commands = settings.commands && commands;
    return extras;
}
}  // namespace

MqttTranscript::MqttTranscript(const MqttSettings& settings, Transcript* transcript, MqttExtras extras,
                               CommandInbox* commands)
    : prefix_(settings.topic),
      feed_(settings.topic, settings.homeAssistant, withCommands(extras, settings, commands)),
      transcript_(transcript),
      commands_(settings.commands ? commands : nullptr) {}

void MqttTranscript::deliver(const std::string& topic, const std::string& payload, bool retained) {
    if (!connected_ || !commands_) return;
    if (transcript_) transcript_->line("MQTT-IN", topic + " " + Transcript::escape(payload));
    MqttCommand taken = mqttCommand(prefix_, topic, payload, retained);
    if (taken.taken && !commands_->post(taken.command))
        taken.refusal = "a command on " + topic + " was dropped: too many wait for the program";
    if (!taken.refusal.empty()) refusals_.push_back("korvel: MQTT: " + taken.refusal);
}

std::vector<std::string> MqttTranscript::tend() {
    std::vector<std::string> lines;
    lines.swap(refusals_);
    return lines;
}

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

std::shared_ptr<MqttTranscript> mqttTranscript(const MqttSettings& settings, Transcript* transcript, MqttExtras extras,
                                               CommandInbox* commands) {
    if (settings.host.empty()) return nullptr;
    return std::make_shared<MqttTranscript>(settings, transcript, extras, commands);
}
