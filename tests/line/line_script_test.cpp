#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "line/line_script.h"
#include "tests/support/line_fixture.h"

namespace {

TEST(LineDirectives, ModemsPortsAndLateReplies) {
    LineScript sc = readScript(
                        "modem COM2 late 4.9\n"
                        "modem COM3 silent\n"
                        "port COM4\n"
                        "busy 555-1234\n")
                        .line;
    EXPECT_TRUE(sc.modemsGiven);
    EXPECT_EQ(sc.modems, (std::map<int, bool>{{2, false}, {3, true}}));
    EXPECT_EQ(sc.modemLateness, (std::map<int, double>{{2, 4.9}}));
    EXPECT_EQ(sc.ports, std::vector<int>{4});
    LineScript plain = readScript("").line;
    EXPECT_FALSE(plain.modemsGiven);
    EXPECT_EQ(plain.modems, (std::map<int, bool>{{1, false}}));
}

TEST(LineDirectives, BadLinesNameTheirLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"modem COM1 loud", "line 1: modem wants COMn [silent | late SECONDS] [no-ri] [compact-caller-id]"},
        {"modem COM1 late", "line 1: modem wants COMn [silent | late SECONDS] [no-ri] [compact-caller-id]"},
        {"modem COM1 no-ri silent", "line 1: modem wants COMn [silent | late SECONDS] [no-ri] [compact-caller-id]"},
        {"caller-id sometimes", "line 1: caller-id wants before-first-ring or between-rings"},
        {"cadence A 1 1\nat +1 call A 2 from",
         "line 2: a caller wants from NUMBER [\"NAME\"] or withheld private|out-of-area|anonymous, then garbled or "
         "nothing"},
        {"cadence A 1 1\nat +1 call A 2 from 555x",
         "line 2: bad caller number \"555x\" (want up to 20 digits, - + * #)"},
        {"cadence A 1 1\nat +1 call A 2 withheld secret",
         "line 2: a caller wants from NUMBER [\"NAME\"] or withheld private|out-of-area|anonymous, then garbled or "
         "nothing"},
        {"cadence A 1 1\nat +1 call A 2 from 5551234 \"SMITH\" twice",
         "line 2: a caller wants from NUMBER [\"NAME\"] or withheld private|out-of-area|anonymous, then garbled or "
         "nothing"},
        {"at +1 caller",
         "line 1: a caller wants from NUMBER [\"NAME\"] or withheld private|out-of-area|anonymous, then garbled or "
         "nothing"},
        {"modem COM1 late soon", "line 1: bad seconds \"soon\""},
        {"modem COM1 late nan", "line 1: bad seconds \"nan\""},
        {"modem COM5", "line 1: bad port \"COM5\" (want COM1..COM4)"},
        {"cadence A 1 1\nat +1 call A 0", "line 2: ring count wants 1..1000"},
        {"at +1 bursts 1 inf", "line 1: bad seconds \"inf\""},
        {"at +1 plug", "line 1: plug wants COMn"},
        {"at +1 plug COM0", "line 1: bad port \"COM0\" (want COM1..COM4)"},
    };
    for (auto [text, message] : cases) {
        try {
            readScript(text);
            ADD_FAILURE() << text;
        } catch (const ScenarioError& e) {
            EXPECT_EQ(std::string(e.what()), message) << text;
        }
    }
}

TEST(LineDirectives, AGivenStartReplacesTheScenariosOwn) {
    SimDateTime now{2024, 6, 1, 14, 0, 0};
    ScriptFile sf = readScript("start 2000-01-03 09:00:00\nat 14:00:10 dialtone off\nat +5 dialtone on\n", &now);
    EXPECT_EQ(sf.start.hour, 14);
    ASSERT_EQ(sf.line.events.size(), 2u);
    EXPECT_EQ(sf.line.events[0].at, 10000000);
    EXPECT_EQ(sf.line.events[1].at, 15000000);
}

// The line alone (the real program's sim: port) passes by what belongs to
// a whole simulated run, but still refuses what no scenario has.
TEST(LineDirectives, TheRunsOwnLinesArePassedByAndUnknownOnesRefused) {
    ScriptFile sf = readScript(
        "args /G:M\n"
        "on-call notify-call\n"
        "mouse\n"
        "file TOLVERN.CFG\n"
        "cadence X 1 1\n"  // inside the file: not the line's
        "end\n"
        "at +1 key Enter\n"
        "at +1 bursts 1 1\n"
        "at +1 screen\n");
    EXPECT_TRUE(sf.line.cadences.empty());
    ASSERT_EQ(sf.line.events.size(), 1u);
    EXPECT_EQ(sf.line.events[0].at, 2000000);
    for (const char* text : {"wobble\n", "at +1 wobble\n"}) EXPECT_THROW(readScript(text), ScenarioError) << text;
}

}  // namespace

namespace {

// A caller's date and time are those of the moment the exchange sends it,
// from the scenario's start, across midnight and the end of a month.
class LineCallerTest : public LineTest {};

TEST_F(LineCallerTest, TheCallersDateAndTimeAreThoseOfTheCall) {
    ScriptFile sf = readScript(
        "start 2000-01-31 23:59:50\n"
        "at +0 caller from 5551234 \"SMITH JOHN\"\n"
        "at +15 caller withheld out-of-area\n");
    startLine(lineSetup(sf.line));
    scheduleLineEvents(sf.line, *clock, *ports);
    auto port = ports->open(1);
    port->write("ATE0+VCID=1\r");
    sim->advanceBy(20000000);
    EXPECT_EQ(port->read(),
              "ATE0+VCID=1\r\r\nOK\r\n"
              "\r\nDATE = 0131\r\nTIME = 2359\r\nNMBR = 5551234\r\nNAME = SMITH JOHN\r\n\r\n"
              "\r\nDATE = 0201\r\nTIME = 0000\r\nNMBR = O\r\n\r\n");
    port->close();
}

}  // namespace
