// The commands korvel takes from a message broker, with [mqtt] commands on:
// each command topic under the prefix stands for one command code, as the
// monitoring keys do (the payload "last" on PREFIX/block/set is Alt+B), and
// a payload is taken only when it is one the topic's command can use, so
// that nothing else from outside reaches the program. Pure: topic and
// payload in, the command or why it was refused out.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"

// The leaves of the command topics under the prefix ("block/set").
std::vector<std::string> commandTopicLeaves();

struct MqttCommand {
    bool taken = false;
    dos::Command command;  // taken
    std::string refusal;   // not taken: why, one printable line, with the topic
};
// What a message on `topic` gives; `retained`: the broker kept it from
// before, so it is no command given now.
MqttCommand mqttCommand(const std::string& prefix, const std::string& topic, const std::string& payload,
                        bool retained = false);
