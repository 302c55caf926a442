// What the program's calls and line state become on a message broker: the
// topics, the payloads and when each is due. Both backends keep one: the
// real one hands its messages to the broker, the simulated one writes them
// into the transcript. Topic names and JSON keys are in docs/mqtt.md and
// stay stable.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"

struct MqttMessage {
    std::string topic;
    std::string payload;
    bool retain = false;
    int qos = 1;
    bool operator==(const MqttMessage&) const = default;
};
using MqttMessages = std::vector<MqttMessage>;

// What discovery announces beside the line: the count of calls blocked
// today (with call screening on), and the button that blocks the last
// caller (with commands taken).
struct MqttExtras {
    bool screening = false;
    bool commands = false;
};

class MqttFeed {
public:
    // `prefix` begins every topic; with `homeAssistant`, connecting also
    // announces the device for discovery, with the program's version.
    MqttFeed(std::string prefix, bool homeAssistant, MqttExtras extras = {});

    // PREFIX/status: "online" while monitoring can go on, "offline" once
    // the program ends and, as the broker's will, when the connection is lost.
    std::string statusTopic() const { return prefix_ + "/status"; }

    // Each gives the messages due now, in the order they are to go.
    // A call that has ended: PREFIX/call, and the state with it as last-call.
    MqttMessages call(const dos::CallReport& call);
    // PREFIX/ringing ON or OFF, when it changes.
    MqttMessages ringing(bool ringing);
    // PREFIX/state, when it changes; the first state of a run comes after
    // the status "online".
    MqttMessages lineState(const dos::LineState& state);
    // The end of the program: ringing OFF if it was on, then status offline.
    MqttMessages ending();
    // On every connection to the broker, which may have lost what it kept:
    // the discovery messages, then the status, ringing and state as they
    // stand, each once it has been told.
    MqttMessages connected() const;

    // The payloads, for the tests and docs/mqtt.md.
    static std::string callJson(const dos::CallReport& call);
    std::string stateJson() const;
    MqttMessages discovery() const;

private:
    MqttMessage retained(const std::string& leaf, const std::string& payload) const;

    std::string prefix_;
    bool homeAssistant_;
    MqttExtras extras_;
    bool online_ = false;    // the status "online" has been told
    bool ended_ = false;     // the status "offline" has been told
    bool ringTold_ = false;  // ringing has been told at least once
    bool ringing_ = false;
    bool stateTold_ = false;
    dos::LineState state_;
    bool haveLastCall_ = false;
    dos::CallReport lastCall_;
};
