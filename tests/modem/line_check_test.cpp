#include "modem/line_check.h"

#include <gtest/gtest.h>

#include <cmath>

#include "line/line_script.h"
#include "shell/listen_option.h"
#include "tests/support/line_fixture.h"

namespace {

// The check against the simulated line of a scenario, in virtual time.
class LineCheckTest : public LineTest {
protected:
    struct Run {
        LineCheckOutcome outcome;
        std::string printed;
    };
    Run check(const std::string& scenario, const LineCheckCommands& commands, int seconds, bool noStatusLines = false,
              int ringingEndsAfter = 8) {
        ScriptFile sf = readScript(scenario);
        startLine(lineSetup(sf.line));
        scheduleLineEvents(sf.line, *clock, *ports);
        auto com = ports->open(1);
        LineCheckPort port{[&com](const std::string& b) { com->write(b); }, [&com] { return com->read(); },
                           [&com, noStatusLines] {
                               if (noStatusLines) return -1;
                               return (com->modemStatus() & dos::MODEM_RI) ? 1 : 0;
                           },
                           [this] { return secondsNow(); },
                           [this](double s) { sim->advanceBy(std::llround(s * 1e6)); }};
        Run run;
        run.outcome = runLineCheck(port, commands, seconds, ringingEndsAfter,
                                   [&run](const std::string& line) { run.printed += line + "\n"; });
        com->close();
        return run;
    }
};

TEST_F(LineCheckTest, VerdictAndSettingsForEachKindOfModem) {
    const LineCheckCommands common = commonLineCheckCommands();
    const struct {
        const char* what;
        std::string scenario;
        LineCheckCommands commands;
        bool noStatusLines;
        int exitCode;
        std::vector<std::string> verdict;
        std::vector<std::string> settings;
    } cases[] = {
        {"RI and words both hear the call",
         "cadence LL 2.0 4.0\nat +5 call LL 2\n",
         lineCheckCommandsFor("", "AT-SDR=0"),
         false,
         0,
         {"RI changed 4 times and the modem said RING 2 times: either hears the calls (ring-source = \"indicator\", "
          "the "
          "default, or \"auto\")",
          "no caller ID came although the modem took AT+VCID=1: the line may not have the service, or the modem may "
          "pass it on in a form not read here"},
         {}},
        {"RI never reaches the computer; caller ID and cadence reports",
         "cadence SS 0.4 0.2 0.4 2.0\nmodem COM1 no-ri\nat +5 call SS 2 from 5551234 \"SMITH JOHN\"\n",
         common,
         false,
         0,
         {"RI did not change while the modem said RING 4 times: use ring-source = \"words\"",
          "caller ID came: use caller-id = true",
          "the modem named the cadence itself: use cadence-report-command = \"ATS41=1\""},
         {"[line]", "ring-source = \"words\"", "caller-id = true", "caller-id-command = \"AT+VCID=1\"",
          "cadence-report-command = \"ATS41=1\""}},
        {"a device with no modem-status lines",
         "cadence LL 2.0 4.0\nat +5 call LL 1\n",
         lineCheckCommandsFor("", "AT-SDR=0"),
         true,
         0,
         {"this device cannot report RI, and the modem said RING 1 time: use ring-source = \"words\"",
          "no caller ID came although the modem took AT+VCID=1: the line may not have the service, or the modem may "
          "pass it on in a form not read here"},
         {"[line]", "ring-source = \"words\""}},
        {"caller ID in hex, one message garbled",
         "cadence LL 2.0 4.0\ncaller-id before-first-ring\nat +5 call LL 1 from 5551234 garbled\nat +10 call LL 1 from "
         "5550000\n",
         lineCheckCommandsFor("AT#CID=2", "AT-SDR=0"),
         false,
         0,
         {"RI changed 4 times and the modem said RING 2 times: either hears the calls (ring-source = \"indicator\", "
          "the "
          "default, or \"auto\")",
          "1 caller-ID packet(s) came with a wrong length or checksum and were dropped",
          "caller ID came: use caller-id = true"},
         {"[line]", "caller-id = true", "caller-id-command = \"AT#CID=2\""}},
        {"no call", "", common, false, 1, {"no call came within 30 s: ring the line while the check listens"}, {}},
        {"no modem",
         "modem COM1 silent\n",
         common,
         false,
         1,
         {"no modem answered on the port: see korvel --ports --probe"},
         {}},
    };
    for (const auto& c : cases) {
        Run run = check(c.scenario, c.commands, 30, c.noStatusLines);
        EXPECT_EQ(lineCheckExitCode(run.outcome), c.exitCode) << c.what << "\n" << run.printed;
        EXPECT_EQ(run.outcome.verdict, c.verdict) << c.what << "\n" << run.printed;
        EXPECT_EQ(run.outcome.settings, c.settings) << c.what;
        TearDown();
        SetUp();
    }
}

// What the check prints, with the time of each line: the commands and their
// results, every RI change, every line of the modem's read, and the end of the call.
TEST_F(LineCheckTest, PrintsEveryEdgeAndLineWithItsTime) {
    Run run = check("cadence LL 2.0 4.0\nat +5 call LL 1 from 5551234 \"M\xfcLLER\"\n",
                    lineCheckCommandsFor("", "AT+VDR=1,0"), 60);
    EXPECT_EQ(run.printed,
              "[   0.2 s] ATZ: OK\n"
              "[   0.4 s] ATX4S0=0E0Q0V1: OK\n"
              "[   0.4 s] AT+VCID=1: OK\n"
              "[   0.4 s] AT+VDR=1,0: OK\n"
              "[   0.4 s] listening for up to 60 s: ring the line now\n"
              "[   5.0 s] RI on\n"
              "[   5.0 s] a call rings (RI)\n"
              "[   5.0 s] modem: RING\n"
              "[   7.0 s] RI off\n"
              "[   7.0 s] modem: ring burst of 2.0 s\n"
              "[   7.5 s] modem: caller date \"0103\"\n"
              "[   7.5 s] modem: caller time \"0900\"\n"
              "[   7.5 s] modem: caller number \"5551234\"\n"
              "[   7.5 s] modem: caller name \"M\xc3\xbcLLER\"\n"
              "[  15.0 s] the call has ended (8 s without a ring)\n");
}

// The call has ended once no ring came for the machine's ringing-ends-after.
TEST_F(LineCheckTest, TheCallEndsAfterTheSecondsTheSettingsGive) {
    const std::pair<int, const char*> cases[] = {
        {3, "[  10.0 s] the call has ended (3 s without a ring)\n"},
        {20, "[  27.0 s] the call has ended (20 s without a ring)\n"},
        {40, "[  30.0 s] time is up\n"},
    };
    for (auto [seconds, last] : cases) {
        Run run =
            check("cadence LL 2.0 4.0\nat +5 call LL 1\n", lineCheckCommandsFor("", "AT+VDR=1,0"), 30, false, seconds);
        std::string printed = run.printed;
        EXPECT_EQ(printed.substr(printed.rfind('[')), last) << printed;
        EXPECT_TRUE(run.outcome.callHeard);
        TearDown();
        SetUp();
    }
}

TEST(ListenWords, SecondsOrNothing) {
    const struct {
        std::vector<std::string> words;
        bool ok;
        int seconds;
    } cases[] = {
        {{}, true, 120},    {{"30"}, true, 30},  {{"3600"}, true, 3600},   {{"0"}, false, 0}, {{"3601"}, false, 0},
        {{"-5"}, false, 0}, {{"1e3"}, false, 0}, {{"30", "40"}, false, 0}, {{""}, false, 0},
    };
    for (const auto& c : cases) {
        int seconds = -1;
        std::string error;
        EXPECT_EQ(parseListenWords(c.words, seconds, error), c.ok) << (c.words.empty() ? "" : c.words[0]);
        if (c.ok)
            EXPECT_EQ(seconds, c.seconds);
        else
            EXPECT_EQ(error.rfind("--listen takes one number of seconds from 1 to 3600, not \"", 0), 0u) << error;
    }
}

}  // namespace
