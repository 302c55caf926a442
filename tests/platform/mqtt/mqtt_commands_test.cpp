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

TEST(MqttCommands, OnlyItsOwnTopicsAndNothingKeptFromBefore) {
    EXPECT_EQ(commandTopicLeaves(), std::vector<std::string>{"block/set"});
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
