// The commands taken from a broker: a command topic stands for one command
// code, and only a payload its command can use is taken; everything else is
// refused with one printable line, so that nothing else from outside
// reaches the program.
#include "platform/mqtt/mqtt_commands.h"

#include <gtest/gtest.h>

#include "platform/keys.h"

namespace {

TEST(MqttCommands, BlockSetTakesLastOrANumber) {
    struct Case {
        const char* payload;
        bool taken;
        const char* argument;
    };
    const Case cases[] = {
        {"last", true, ""},  // the last call's number
        {"5551234", true, "5551234"},
        {"+1 555-123-4567", true, "+1 555-123-4567"},
        {"1900*", true, "1900*"},
        {"12345678901234567890123456789012", true, "12345678901234567890123456789012"},  // 32 characters
        {"123456789012345678901234567890123", false, ""},                                // 33
        {"", false, ""},
        {"LAST", false, ""},
        {"last ", false, ""},
        {"+ - *", false, ""},  // no digit
        {"555.123.4567", false, ""},
        {"555;rm -rf /", false, ""},
        {"555\n1234", false, ""},
        {"\x1b[2J5551234", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        MqttCommand got = mqttCommand("home/korvel", "home/korvel/block/set", c.payload);
        EXPECT_EQ(got.taken, c.taken);
        if (c.taken) {
            EXPECT_EQ(got.command, (dos::Command{keys::ALT_B, c.argument, "MQTT"}));
            EXPECT_TRUE(got.refusal.empty());
            continue;
        }
        EXPECT_NE(got.refusal.find("home/korvel/block/set"), std::string::npos) << got.refusal;
        for (unsigned char ch : got.refusal) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << got.refusal;
    }
}

// Each key's button is its key's code, on PRESS alone; forwarding's switch
// takes ON and OFF, which its command carries.
TEST(MqttCommands, ButtonsAndTheForwardingSwitch) {
    struct Case {
        const char* leaf;
        const char* payload;
        bool taken;
        int code;
        const char* argument;
    };
    const Case cases[] = {
        {"forwarding-off/set", "PRESS", true, keys::ALT_F, ""},
        {"private-forwarding-off/set", "PRESS", true, keys::ALT_P, ""},
        {"notify-off/set", "PRESS", true, keys::ALT_N, ""},
        {"answer-beep-hangup-off/set", "PRESS", true, keys::ALT_H, ""},
        {"wake-up-off/set", "PRESS", true, keys::ALT_W, ""},
        {"notify-off/set", "press", false, 0, ""},
        {"notify-off/set", "", false, 0, ""},
        {"notify-off/set", "PRESS\n", false, 0, ""},
        {"notify-off/set", "ON", false, 0, ""},
        {"forwarding/set", "ON", true, dos::COMMAND_FORWARDING, "ON"},
        {"forwarding/set", "OFF", true, dos::COMMAND_FORWARDING, "OFF"},
        {"forwarding/set", "on", false, 0, ""},
        {"forwarding/set", "PRESS", false, 0, ""},
        {"forwarding/set", "ON OFF", false, 0, ""},
        {"forwarding/set", "\x1b[2JON", false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leaf) + " " + c.payload);
        MqttCommand got = mqttCommand("korvel", std::string("korvel/") + c.leaf, c.payload);
        EXPECT_EQ(got.taken, c.taken);
        if (c.taken) {
            EXPECT_EQ(got.command, (dos::Command{c.code, c.argument, "MQTT"}));
            continue;
        }
        EXPECT_EQ(got.refusal.find("the command on korvel/" + std::string(c.leaf) + " was refused: "), 0u)
            << got.refusal;
        EXPECT_EQ(got.refusal.find('\n'), std::string::npos);
        for (unsigned char ch : got.refusal) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << got.refusal;
    }
    // No key's code is a command code that no key has.
    EXPECT_GT(dos::COMMAND_FORWARDING, keys::EXTENDED + 255);
    EXPECT_FALSE(mqttCommand("korvel", "korvel/forwarding/set", "ON", true).taken);
}

TEST(MqttCommands, OnlyItsOwnTopicsAndNothingKeptFromBefore) {
    EXPECT_EQ(
        commandTopicLeaves(),
        (std::vector<std::string>{"block/set", "forwarding-off/set", "private-forwarding-off/set", "notify-off/set",
                                  "answer-beep-hangup-off/set", "wake-up-off/set", "forwarding/set"}));
    EXPECT_FALSE(mqttCommand("korvel", "other/block/set", "last").taken);
    EXPECT_FALSE(mqttCommand("korvel", "korvel/block", "last").taken);
    // A command the broker kept (retained) would be carried out again at
    // every connection.
    MqttCommand kept = mqttCommand("korvel", "korvel/block/set", "last", true);
    EXPECT_FALSE(kept.taken);
    EXPECT_NE(kept.refusal.find("retained"), std::string::npos);
    // A long payload is said only in part.
    MqttCommand longOne = mqttCommand("korvel", "korvel/block/set", std::string(5000, 'x'));
    EXPECT_LT(longOne.refusal.size(), 200u);
}

}  // namespace
