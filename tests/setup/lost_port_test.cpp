// A port that comes back while the banner of monitoring begun by /G:M waits
// is taken up again only once it answers AT with OK: a different device that
// took the same name gets that AT and nothing more.
#include "setup/lost_port.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "platform/dos.h"
#include "tests/support/line_fixture.h"
#include "tests/support/scripted_port.h"

namespace {

class LostPortTest : public LineTest {};

TEST_F(LostPortTest, APortThatCameBackIsTheModemOnlyWhenItAnswers) {
    struct Case {
        const char* what;
        const char* reply;  // what every read of the port gives
        bool back;
    } cases[] = {
        {"a modem that answers OK", "\r\nOK\r\n", true},
        {"a device that stays silent", "", false},
        {"a device that answers something else", "\r\nERROR\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startLine(modemsOn({}));
        setDefaultSettings();
        auto script = std::make_shared<PortScript>();
        script->thenEachRead = c.reply;
        sim->setComFactory([&](int) -> std::unique_ptr<ComPort> { return std::make_unique<ScriptedPort>(script); });
        atSeconds(12, [this] { sim->typeKey(13, "Enter"); });
        EXPECT_EQ(showLostPort(2, true), c.back);
        EXPECT_EQ(script->written.substr(0, 3), "AT\r");
        EXPECT_EQ(script->written.find_first_not_of("AT\r"), std::string::npos);  // nothing but AT
        if (!c.back) {
            EXPECT_GE(secondsNow(), 12);  // it went on looking until the key
        }
        EXPECT_TRUE(script->closed);
        EXPECT_EQ(dos::comPort(), 0);
        TearDown();
        SetUp();
    }
}

}  // namespace
