#include "modem/dialling.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "modem/channel.h"
#include "tests/support/line_fixture.h"
#include "tests/support/transcript_text.h"

namespace {

TEST(DialPrefix, ToneOrPulseLetter) {
    const std::pair<int, const char*> cases[] = {{1, "T"}, {2, "P"}, {0, "T"}, {3, "T"}};
    for (auto [type, letter] : cases) EXPECT_EQ(DialPrefix(type), letter) << type;
}

class DialToneCheckTest : public LineTest {};

// The check starts at midnight with the channel open and the modem set up
// as monitoring leaves it (echo and result words off).
TEST_F(DialToneCheckTest, OkWithinTheReplyWindowMeansTheLineIsFree) {
    struct Case {
        const char* what;
        int dialType;
        ModemSetup modem;
        bool dialTone;
        bool free;
        const char* transcript;
    } cases[] = {
        {"tone, OK in the window", 1, {}, true, true, R"(
            00:00:01.098 TX "ATE1Q0DT;<CR>"
            00:00:01.098 HOOK off
            00:00:02.098 DIAL T;
            00:00:02.098 RX "<CR><LF>OK<CR><LF>"
            00:00:02.197 TX "ATE0Q1H<CR>"
            00:00:02.197 RX "ATE0Q1H<CR>"
            00:00:02.197 HOOK on)"},
        {"tone, OK after the 4 s window", 1, {false, 3.5}, true, false, R"(
            00:00:01.098 TX "ATE1Q0DT;<CR>"
            00:00:01.098 HOOK off
            00:00:02.098 DIAL T;
            00:00:05.327 TX "ATE0Q1H<CR>"
            00:00:05.327 RX "ATE0Q1H<CR>"
            00:00:05.327 HOOK on)"},
        {"pulse: the window opens after 8.1 s, and the OK waiting then counts", 2, {}, true, true, R"(
            00:00:01.098 TX "ATE1Q0DP;<CR>"
            00:00:01.098 HOOK off
            00:00:02.098 DIAL P;
            00:00:02.098 RX "<CR><LF>OK<CR><LF>"
            00:00:09.282 TX "ATE0Q1H<CR>"
            00:00:09.282 RX "ATE0Q1H<CR>"
            00:00:09.282 HOOK on)"},
        {"pulse, OK after the window", 2, {false, 11.5}, true, false, R"(
            00:00:01.098 TX "ATE1Q0DP;<CR>"
            00:00:01.098 HOOK off
            00:00:02.098 DIAL P;
            00:00:13.291 TX "ATE0Q1H<CR>"
            00:00:13.291 RX "ATE0Q1H<CR>"
            00:00:13.291 HOOK on)"},
        // The hang-up line reaches a modem still waiting for the dial tone:
        // its first character gives the dial up, the rest is no command.
        {"no dial tone", 1, {}, false, false, R"(
            00:00:01.098 TX "ATE1Q0DT;<CR>"
            00:00:01.098 HOOK off
            00:00:05.327 TX "ATE0Q1H<CR>"
            00:00:05.327 HOOK on
            00:00:05.327 RX "<CR><LF>NO CARRIER<CR><LF>"
            00:00:05.327 RX "TE0Q1H<CR>")"},
        {"a silent modem", 1, {true, 0}, true, false, R"(
            00:00:01.098 TX "ATE1Q0DT;<CR>"
            00:00:05.327 TX "ATE0Q1H<CR>")"},
    };
    for (const auto& c : cases) {
        LineSetup setup;
        setup.modems[1] = c.modem;
        startLine(setup);
        ports->line().setDialTone(c.dialTone);
        setDefaultSettings();
        settings.dialType = c.dialType;
        OpenModemPort(1);
        SendModemLine("ATX4S0=0E0Q1");
        FlushModemInput();
        size_t before = transcriptText().size();
        EXPECT_EQ(DialToneCheck(), c.free) << c.what;
        EXPECT_EQ(transcriptText().substr(before), transcriptLines(c.transcript)) << c.what;
        CloseModemPort();
    }
}

}  // namespace
