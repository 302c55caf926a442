#include "platform/mqtt/mqtt_commands.h"

#include "platform/keys.h"

namespace {

// What a command topic's payload may be.
enum class PayloadRule {
    LAST_OR_NUMBER,  // "last" (for nothing), or a telephone number (for itself)
};

struct CommandTopic {
    const char* leaf;
    int code;
    PayloadRule payload;
};

// The command topics: a new command is a row here, with its code.
constexpr CommandTopic COMMAND_TOPICS[] = {
    {"block/set", keys::ALT_B, PayloadRule::LAST_OR_NUMBER},
};

// The longest payload a number may be, and the most of a refused one said.
constexpr size_t LONGEST_NUMBER_PAYLOAD = 32, SAID_OF_A_PAYLOAD = 40;

// A number as a person writes it: digits, "+", "*", blanks and "-", with a
// digit among them. The program checks it further as it lists it.
bool numberPayload(const std::string& payload) {
    if (payload.empty() || payload.size() > LONGEST_NUMBER_PAYLOAD) return false;
    bool digit = false;
    for (char c : payload) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != '+' && c != '*' && c != ' ' && c != '-')
            return false;
    }
    return digit;
}

// The payload as a refusal says it: printable ASCII, every other byte
// "?", cut.
std::string sayable(const std::string& payload) {
    std::string said;
    for (unsigned char c : payload.substr(0, SAID_OF_A_PAYLOAD))
        said += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    if (payload.size() > SAID_OF_A_PAYLOAD) said += "...";
    return said;
}

}  // namespace

std::vector<std::string> commandTopicLeaves() {
    std::vector<std::string> leaves;
    for (const CommandTopic& t : COMMAND_TOPICS) leaves.emplace_back(t.leaf);
    return leaves;
}

MqttCommand mqttCommand(const std::string& prefix, const std::string& topic, const std::string& payload,
                        bool retained) {
    MqttCommand result;
    for (const CommandTopic& t : COMMAND_TOPICS) {
        if (topic != prefix + "/" + t.leaf) continue;
        const std::string where = "the command on " + sayable(topic);
        if (retained) {
            result.refusal = where + " was refused: the broker kept it from before (a retained message)";
            return result;
        }
        switch (t.payload) {
        case PayloadRule::LAST_OR_NUMBER:
            if (payload == "last") {
                result.command = {t.code, "", "MQTT"};
            } else if (numberPayload(payload)) {
                result.command = {t.code, payload, "MQTT"};
            } else {
                result.refusal = where + " was refused: \"" + sayable(payload) +
                                 "\" is neither \"last\" nor a number (at most 32 of digits, +, *, blanks and -)";
                return result;
            }
            break;
        }
        result.taken = true;
        return result;
    }
    result.refusal = "a message on " + sayable(topic) + " was refused: no command is taken there";
    return result;
}
