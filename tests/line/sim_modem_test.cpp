#include "line/sim_modem.h"

#include <gtest/gtest.h>

#include <cmath>

#include "line/exchange.h"
#include "tests/support/line_fixture.h"
#include "tests/support/transcript_text.h"

namespace {

struct Send {
    double at;          // seconds after the start
    std::string bytes;  // as the computer sends them
};

struct Call {
    double at;
    std::vector<double> cadence;
    int rings;
    bool withCaller = false;
    SimCaller caller = {};
    bool callerFirst = false;
};

// A modem on COM1 of a line starting at midnight: what the computer sends
// and when, and the transcript that must come of it.
struct ModemCase {
    const char* what;
    std::vector<Send> sends;
    double until;
    const char* transcript;
    std::vector<std::string> busy = {};
    bool dialToneOff = false;
    ModemSetup modem = {};
    std::vector<Call> calls = {};
    double closeAt = -1;  // when the computer closes the port
};

class SimModemTest : public LineTest {
protected:
    std::string session(const ModemCase& c) {
        size_t before = transcriptText().size();
        LineSetup setup;
        setup.modems[1] = c.modem;
        setup.busyNumbers = c.busy;
        startLine(setup);
        if (c.dialToneOff) ports->line().setDialTone(false);
        port = ports->open(1);
        for (const auto& s : c.sends) atSeconds(s.at, [this, bytes = s.bytes] { port->write(bytes); });
        for (const auto& call : c.calls)
            atSeconds(call.at, [this, call] {
                if (call.withCaller)
                    ports->line().ring(call.cadence, call.rings, call.caller, call.callerFirst);
                else
                    ports->line().ring(call.cadence, call.rings);
            });
        if (c.closeAt >= 0) atSeconds(c.closeAt, [this] { port->close(); });
        sim->advanceTo(std::llround(c.until * 1e6));
        port.reset();
        return transcriptText().substr(before);
    }
    std::unique_ptr<ComPort> port;
};

TEST_F(SimModemTest, CommandsDialsAndCalls) {
    const ModemCase cases[] = {
        {.what = "echo and OK", .sends = {{0, "AT\r"}}, .until = 1, .transcript = R"(
             00:00:00.000 TX "AT<CR>"
             00:00:00.000 RX "AT<CR>"
             00:00:00.000 RX "<CR><LF>OK<CR><LF>")"},
        {.what = "E0 stops the echo, Q1 the result words",
         .sends = {{0, "ATE0\r"}, {1, "AT\r"}, {2, "ATQ1\r"}, {3, "AT\r"}},
         .until = 4,
         .transcript = R"(
             00:00:00.000 TX "ATE0<CR>"
             00:00:00.000 RX "ATE0<CR>"
             00:00:00.000 RX "<CR><LF>OK<CR><LF>"
             00:00:01.000 TX "AT<CR>"
             00:00:01.000 RX "<CR><LF>OK<CR><LF>"
             00:00:02.000 TX "ATQ1<CR>"
             00:00:03.000 TX "AT<CR>")"},
        {.what = "a failing command stops the line; those before it keep their effect",
         .sends = {{0, "ATE0X9Q1\r"}, {1, "AT\r"}},
         .until = 2,
         .transcript = R"(
             00:00:00.000 TX "ATE0X9Q1<CR>"
             00:00:00.000 RX "ATE0X9Q1<CR>"
             00:00:00.000 RX "<CR><LF>ERROR<CR><LF>"
             00:00:01.000 TX "AT<CR>"
             00:00:01.000 RX "<CR><LF>OK<CR><LF>")"},
        {.what = "S registers are set and read", .sends = {{0, "ATS8=5S8?\r"}}, .until = 1, .transcript = R"(
             00:00:00.000 TX "ATS8=5S8?<CR>"
             00:00:00.000 RX "ATS8=5S8?<CR>"
             00:00:00.000 RX "<CR><LF>005<CR><LF>"
             00:00:00.000 RX "<CR><LF>OK<CR><LF>")"},
        {.what = "Z puts the settings back",
         .sends = {{0, "ATE0Q1\r"}, {1, "ATZ\r"}, {2, "AT\r"}},
         .until = 3,
         .transcript = R"(
             00:00:00.000 TX "ATE0Q1<CR>"
             00:00:00.000 RX "ATE0Q1<CR>"
             00:00:01.000 TX "ATZ<CR>"
             00:00:01.000 RX "<CR><LF>OK<CR><LF>"
             00:00:02.000 TX "AT<CR>"
             00:00:02.000 RX "AT<CR>"
             00:00:02.000 RX "<CR><LF>OK<CR><LF>")"},
        {.what = "a line without AT is no command", .sends = {{0, "HELLO\r"}}, .until = 1, .transcript = R"(
             00:00:00.000 TX "HELLO<CR>"
             00:00:00.000 RX "HELLO<CR>")"},
        {.what = "tone digits take 0.1 s; no carrier after 30 s",
         .sends = {{0, "ATDT555-1234\r"}},
         .until = 40,
         .transcript = R"(
             00:00:00.000 TX "ATDT555-1234<CR>"
             00:00:00.000 RX "ATDT555-1234<CR>"
             00:00:00.000 HOOK off
             00:00:01.000 DIAL T5551234
             00:00:31.700 HOOK on
             00:00:31.700 EXCHANGE call to 5551234
             00:00:31.700 RX "<CR><LF>NO CARRIER<CR><LF>")"},
        {.what = "pulse digits take 0.1 s a pulse and a gap", .sends = {{0, "ATDP12\r"}}, .until = 40, .transcript = R"(
             00:00:00.000 TX "ATDP12<CR>"
             00:00:00.000 RX "ATDP12<CR>"
             00:00:00.000 HOOK off
             00:00:01.000 DIAL P12
             00:00:32.700 HOOK on
             00:00:32.700 EXCHANGE call to 12
             00:00:32.700 RX "<CR><LF>NO CARRIER<CR><LF>")"},
        {.what = "a comma waits S8 seconds", .sends = {{0, "ATS8=3DT1,2;\r"}}, .until = 10, .transcript = R"(
             00:00:00.000 TX "ATS8=3DT1,2;<CR>"
             00:00:00.000 RX "ATS8=3DT1,2;<CR>"
             00:00:00.000 HOOK off
             00:00:01.000 DIAL T1,2;
             00:00:04.200 RX "<CR><LF>OK<CR><LF>")"},
        {.what = "a busy number gives BUSY",
         .sends = {{0, "ATDT555-1234,,1#\r"}},
         .until = 20,
         .transcript = R"(
             00:00:00.000 TX "ATDT555-1234,,1#<CR>"
             00:00:00.000 RX "ATDT555-1234,,1#<CR>"
             00:00:00.000 HOOK off
             00:00:01.000 DIAL T5551234,,1#
             00:00:07.900 HOOK on
             00:00:07.900 EXCHANGE call to 5551234 then ",,1#": busy
             00:00:07.900 RX "<CR><LF>BUSY<CR><LF>")",
         .busy = {"555-1234"}},
        {.what = "busy is not heard below X3 (the exchange knows the line is busy)",
         .sends = {{0, "ATX1DT5551234\r"}},
         .until = 40,
         .transcript = R"(
             00:00:00.000 TX "ATX1DT5551234<CR>"
             00:00:00.000 RX "ATX1DT5551234<CR>"
             00:00:00.000 HOOK off
             00:00:02.000 DIAL T5551234
             00:00:32.700 HOOK on
             00:00:32.700 EXCHANGE call to 5551234: busy
             00:00:32.700 RX "<CR><LF>NO CARRIER<CR><LF>")",
         .busy = {"555-1234"}},
        {.what = "no dial tone under X4",
         .sends = {{0, "ATDT1\r"}},
         .until = 10,
         .transcript = R"(
             00:00:00.000 TX "ATDT1<CR>"
             00:00:00.000 RX "ATDT1<CR>"
             00:00:00.000 HOOK off
             00:00:05.000 HOOK on
             00:00:05.000 RX "<CR><LF>NO DIALTONE<CR><LF>")",
         .dialToneOff = true},
        {.what = "X3 dials blind",
         .sends = {{0, "ATX3DT1;\r"}},
         .until = 10,
         .transcript = R"(
             00:00:00.000 TX "ATX3DT1;<CR>"
             00:00:00.000 RX "ATX3DT1;<CR>"
             00:00:00.000 HOOK off
             00:00:02.000 DIAL T1;
             00:00:02.100 RX "<CR><LF>OK<CR><LF>")",
         .dialToneOff = true},
        {.what = "any character abandons the call and is lost",
         .sends = {{0, "ATDT5551234\r"}, {10, "ATE0Q1\r"}, {11, "AT\r"}},
         .until = 12,
         .transcript = R"(
             00:00:00.000 TX "ATDT5551234<CR>"
             00:00:00.000 RX "ATDT5551234<CR>"
             00:00:00.000 HOOK off
             00:00:01.000 DIAL T5551234
             00:00:10.000 TX "ATE0Q1<CR>"
             00:00:10.000 HOOK on
             00:00:10.000 EXCHANGE call to 5551234
             00:00:10.000 RX "<CR><LF>NO CARRIER<CR><LF>"
             00:00:10.000 RX "TE0Q1<CR>"
             00:00:11.000 TX "AT<CR>"
             00:00:11.000 RX "AT<CR>"
             00:00:11.000 RX "<CR><LF>OK<CR><LF>")"},
        {.what = "a semicolon returns to command mode off hook",
         .sends = {{0, "ATE1Q0DT;\r"}, {4.2, "ATE0Q1H\r"}},
         .until = 5,
         .transcript = R"(
             00:00:00.000 TX "ATE1Q0DT;<CR>"
             00:00:00.000 RX "ATE1Q0DT;<CR>"
             00:00:00.000 HOOK off
             00:00:01.000 DIAL T;
             00:00:01.000 RX "<CR><LF>OK<CR><LF>"
             00:00:04.200 TX "ATE0Q1H<CR>"
             00:00:04.200 RX "ATE0Q1H<CR>"
             00:00:04.200 HOOK on)"},
        {.what = "W waits for a second dial tone", .sends = {{0, "ATDT9W1;\r"}}, .until = 5, .transcript = R"(
             00:00:00.000 TX "ATDT9W1;<CR>"
             00:00:00.000 RX "ATDT9W1;<CR>"
             00:00:00.000 HOOK off
             00:00:01.000 DIAL T9W1;
             00:00:02.200 RX "<CR><LF>OK<CR><LF>")"},
        {.what = "@ hears a dial tone, not quiet", .sends = {{0, "ATDT@1\r"}}, .until = 40, .transcript = R"(
             00:00:00.000 TX "ATDT@1<CR>"
             00:00:00.000 RX "ATDT@1<CR>"
             00:00:00.000 HOOK off
             00:00:01.000 DIAL T@1
             00:00:31.000 HOOK on
             00:00:31.000 RX "<CR><LF>NO ANSWER<CR><LF>")"},
        {.what = "replies can come late",
         .sends = {{0, "AT\r"}},
         .until = 5,
         .transcript = R"(
             00:00:00.000 TX "AT<CR>"
             00:00:00.000 RX "AT<CR>"
             00:00:04.900 RX "<CR><LF>OK<CR><LF>")",
         .modem = {false, 4.9}},
        {.what = "a silent modem takes nothing",
         .sends = {{0, "AT\r"}, {1, "ATDT1\r"}},
         .until = 5,
         .transcript = R"(
             00:00:00.000 TX "AT<CR>"
             00:00:01.000 TX "ATDT1<CR>")",
         .modem = {true, 0}},
        {.what = "an incoming call drives the ring indicator at its cadence, with RING",
         .sends = {},
         .until = 14,
         .transcript = R"(
             00:00:01.000 RI on
             00:00:01.000 RX "<CR><LF>RING<CR><LF>"
             00:00:01.800 RI off
             00:00:02.200 RI on
             00:00:02.200 RX "<CR><LF>RING<CR><LF>"
             00:00:03.000 RI off
             00:00:07.000 RI on
             00:00:07.000 RX "<CR><LF>RING<CR><LF>"
             00:00:07.800 RI off
             00:00:08.200 RI on
             00:00:08.200 RX "<CR><LF>RING<CR><LF>"
             00:00:09.000 RI off)",
         .calls = {{1, {0.8, 0.4, 0.8, 4.0}, 2}}},
        {.what = "ATA answers, the ringing stops, and any character ends the answer",
         .sends = {{7.5, "ATA\r"}, {11.5, "\r"}},
         .until = 30,
         .transcript = R"(
             00:00:01.000 RI on
             00:00:01.000 RX "<CR><LF>RING<CR><LF>"
             00:00:03.000 RI off
             00:00:07.000 RI on
             00:00:07.000 RX "<CR><LF>RING<CR><LF>"
             00:00:07.500 TX "ATA<CR>"
             00:00:07.500 RX "ATA<CR>"
             00:00:07.500 ANSWER
             00:00:07.500 HOOK off
             00:00:07.500 RI off
             00:00:11.500 TX "<CR>"
             00:00:11.500 HOOK on
             00:00:11.500 RX "<CR><LF>NO CARRIER<CR><LF>")",
         .calls = {{1, {2, 4}, 3}}},
        {.what = "ATH1 takes the call off hook",
         .sends = {{0, "ATE0Q1\r"}, {2, "ATH1\r"}, {4, "ATH0\r"}},
         .until = 20,
         .transcript = R"(
             00:00:00.000 TX "ATE0Q1<CR>"
             00:00:00.000 RX "ATE0Q1<CR>"
             00:00:01.000 RI on
             00:00:02.000 TX "ATH1<CR>"
             00:00:02.000 HOOK off
             00:00:02.000 RI off
             00:00:04.000 TX "ATH0<CR>"
             00:00:04.000 HOOK on)",
         .calls = {{1, {2, 4}, 3}}},
        {.what = "S0 answers after that many rings",
         .sends = {{0, "ATS0=2\r"}},
         .until = 40,
         .transcript = R"(
             00:00:00.000 TX "ATS0=2<CR>"
             00:00:00.000 RX "ATS0=2<CR>"
             00:00:00.000 RX "<CR><LF>OK<CR><LF>"
             00:00:01.000 RI on
             00:00:01.000 RX "<CR><LF>RING<CR><LF>"
             00:00:03.000 RI off
             00:00:07.000 RI on
             00:00:07.000 RX "<CR><LF>RING<CR><LF>"
             00:00:07.000 ANSWER
             00:00:07.000 HOOK off
             00:00:07.000 RI off
             00:00:37.000 HOOK on
             00:00:37.000 RX "<CR><LF>NO CARRIER<CR><LF>")",
         .calls = {{1, {2, 4}, 3}}},
        {.what = "a call while the line is off hook never rings",
         .sends = {{0, "ATH1\r"}},
         .until = 10,
         .transcript = R"(
             00:00:00.000 TX "ATH1<CR>"
             00:00:00.000 RX "ATH1<CR>"
             00:00:00.000 HOOK off
             00:00:00.000 RX "<CR><LF>OK<CR><LF>")",
         .calls = {{1, {2, 4}, 1}}},
        {.what = "three-way forwarding: quiet answer, flash (the caller on hold), dial, flash (the conference); "
                 "warning tones heard in it; hang up",
         .sends = {{0, "ATX4S0=0E0Q1\r"}, {9.1, "ATX3DT@!,5551234,!;\r"}, {30, "ATX3DT9;\r"}, {40, "ATH;\r"}},
         .until = 45,
         .transcript = R"(
             00:00:00.000 TX "ATX4S0=0E0Q1<CR>"
             00:00:00.000 RX "ATX4S0=0E0Q1<CR>"
             00:00:01.000 RI on
             00:00:03.000 RI off
             00:00:07.000 RI on
             00:00:09.000 RI off
             00:00:09.100 TX "ATX3DT@!,5551234,!;<CR>"
             00:00:09.100 HOOK off
             00:00:11.100 DIAL T@!,5551234,!;
             00:00:16.100 FLASH
             00:00:16.100 EXCHANGE caller on hold
             00:00:21.300 FLASH
             00:00:21.300 EXCHANGE conference of the caller with 5551234
             00:00:30.000 TX "ATX3DT9;<CR>"
             00:00:30.000 DIAL T9;
             00:00:30.100 EXCHANGE tones 9 heard in the conference
             00:00:40.000 TX "ATH;<CR>"
             00:00:40.000 HOOK on
             00:00:40.000 EXCHANGE conference ended)",
         .calls = {{1, {2, 4}, 5}}},
        {.what = "dropping DTR hangs up",
         .sends = {{0, "ATDT5551234\r"}},
         .until = 10,
         .transcript = R"(
             00:00:00.000 TX "ATDT5551234<CR>"
             00:00:00.000 RX "ATDT5551234<CR>"
             00:00:00.000 HOOK off
             00:00:01.000 DIAL T5551234
             00:00:05.000 HOOK on
             00:00:05.000 EXCHANGE call to 5551234)",
         .closeAt = 5},
    };
    for (const auto& c : cases) EXPECT_EQ(session(c), transcriptLines(c.transcript)) << c.what;
}

// With result words on, the modem reports rings in the form asked for and
// passes on the caller ID; with them off (Q1), or with no caller-ID command,
// it says what it always said.
TEST_F(SimModemTest, CallerIdAndCadenceReports) {
    SimCaller smith, withheld;
    smith.number = "5551234";
    smith.name = "SMITH JOHN";
    withheld.withheld = SimCaller::PRIVATE;
    smith.date = withheld.date = "0103";
    smith.time = withheld.time = "0000";
    SimCaller garbled = smith;
    garbled.garbled = true;
    const ModemCase cases[] = {
        {.what = "formatted, between the rings",
         .sends = {{0, "ATE0Q0V1+VCID=1\r"}},
         .until = 9,
         .transcript = R"(
             00:00:00.000 TX "ATE0Q0V1+VCID=1<CR>"
             00:00:00.000 RX "ATE0Q0V1+VCID=1<CR>"
             00:00:00.000 RX "<CR><LF>OK<CR><LF>"
             00:00:01.000 RI on
             00:00:01.000 RX "<CR><LF>RING<CR><LF>"
             00:00:03.000 RI off
             00:00:03.500 CALLERID 5551234 "SMITH JOHN"
             00:00:03.500 RX "<CR><LF>DATE = 0103<CR><LF>TIME = 0000<CR><LF>NMBR = 5551234<CR><LF>NAME = SMITH JOHN<CR><LF><CR><LF>"
             00:00:07.000 RI on
             00:00:07.000 RX "<CR><LF>RING<CR><LF>"
             00:00:09.000 RI off)",
         .calls = {{1, {2, 4}, 2, true, smith}}},
        {.what = "formatted without blanks, #CID",
         .sends = {{0, "ATE0#CID=1\r"}},
         .until = 9,
         .transcript = R"(
             00:00:00.000 TX "ATE0#CID=1<CR>"
             00:00:00.000 RX "ATE0#CID=1<CR>"
             00:00:00.000 RX "<CR><LF>OK<CR><LF>"
             00:00:01.000 RI on
             00:00:01.000 RX "<CR><LF>RING<CR><LF>"
             00:00:03.000 RI off
             00:00:03.500 CALLERID 5551234 "SMITH JOHN"
             00:00:03.500 RX "<CR><LF>DATE=0103<CR><LF>TIME=0000<CR><LF>NMBR=5551234<CR><LF>NAME=SMITH JOHN<CR><LF><CR><LF>")",
         .modem = {.compactCallerId = true},
         .calls = {{1, {2, 4}, 1, true, smith}}},
        {.what = "the message in hex before the first ring, number withheld",
         .sends = {{0, "ATE0+VCID=2\r"}},
         .until = 9,
         .transcript = R"(
             00:00:00.000 TX "ATE0+VCID=2<CR>"
             00:00:00.000 RX "ATE0+VCID=2<CR>"
             00:00:00.000 RX "<CR><LF>OK<CR><LF>"
             00:00:01.000 CALLERID withheld private
             00:00:01.000 RX "<CR><LF>800D0108303130333030303004015091<CR><LF>"
             00:00:03.000 RI on
             00:00:03.000 RX "<CR><LF>RING<CR><LF>"
             00:00:05.000 RI off)",
         .calls = {{1, {2, 4}, 1, true, withheld, true}}},
        {.what = "a garbled message: in hex with its wrong checksum, formatted not at all",
         .sends = {{0, "ATE0+VCID=2\r"}, {8, "AT+VCID=1\r"}},
         .until = 17,
         .transcript = R"(
             00:00:00.000 TX "ATE0+VCID=2<CR>"
             00:00:00.000 RX "ATE0+VCID=2<CR>"
             00:00:00.000 RX "<CR><LF>OK<CR><LF>"
             00:00:01.000 RI on
             00:00:01.000 RX "<CR><LF>RING<CR><LF>"
             00:00:03.000 RI off
             00:00:03.500 CALLERID 5551234 "SMITH JOHN" garbled
             00:00:03.500 RX "<CR><LF>801F01083031303330303030020735353531323334070A534D495448204A4F484E7E<CR><LF>"
             00:00:08.000 TX "AT+VCID=1<CR>"
             00:00:08.000 RX "<CR><LF>OK<CR><LF>"
             00:00:10.000 RI on
             00:00:10.000 RX "<CR><LF>RING<CR><LF>"
             00:00:12.000 RI off
             00:00:12.500 CALLERID 5551234 "SMITH JOHN" garbled)",
         .calls = {{1, {2, 4}, 1, true, garbled}, {10, {2, 4}, 1, true, garbled}}},
        {.what = "quiet: neither rings nor caller ID",
         .sends = {{0, "ATE0Q1+VCID=1\r"}},
         .until = 9,
         .transcript = R"(
             00:00:00.000 TX "ATE0Q1+VCID=1<CR>"
             00:00:00.000 RX "ATE0Q1+VCID=1<CR>"
             00:00:01.000 RI on
             00:00:03.000 RI off
             00:00:03.500 CALLERID 5551234 "SMITH JOHN")",
         .calls = {{1, {2, 4}, 1, true, smith}}},
        {.what = "S41=1 names the cadences by letter",
         .sends = {{0, "ATE0S41=1\r"}},
         .until = 20,
         .transcript = R"(
             00:00:00.000 TX "ATE0S41=1<CR>"
             00:00:00.000 RX "ATE0S41=1<CR>"
             00:00:00.000 RX "<CR><LF>OK<CR><LF>"
             00:00:01.000 RI on
             00:00:01.000 RX "<CR><LF>RING A<CR><LF>"
             00:00:03.000 RI off
             00:00:10.000 RI on
             00:00:10.000 RX "<CR><LF>RING B<CR><LF>"
             00:00:10.400 RI off
             00:00:10.600 RI on
             00:00:10.600 RX "<CR><LF>RING B<CR><LF>"
             00:00:11.000 RI off
             00:00:15.000 RI on
             00:00:15.000 RX "<CR><LF>RING C<CR><LF>"
             00:00:15.500 RI off
             00:00:16.000 RI on
             00:00:16.000 RX "<CR><LF>RING C<CR><LF>"
             00:00:17.500 RI off)",
         .calls = {{1, {2, 4}, 1}, {10, {0.4, 0.2, 0.4, 2}, 1}, {15, {0.5, 0.5, 1.5, 3.5}, 1}}},
        {.what = "-SDR names those of its mask by digit",
         .sends = {{0, "ATE0-SDR=2\r"}},
         .until = 20,
         .transcript = R"(
             00:00:00.000 TX "ATE0-SDR=2<CR>"
             00:00:00.000 RX "ATE0-SDR=2<CR>"
             00:00:00.000 RX "<CR><LF>OK<CR><LF>"
             00:00:01.000 RI on
             00:00:01.000 RX "<CR><LF>RING<CR><LF>"
             00:00:03.000 RI off
             00:00:10.000 RI on
             00:00:10.000 RX "<CR><LF>RING 2<CR><LF>"
             00:00:10.400 RI off
             00:00:10.600 RI on
             00:00:10.600 RX "<CR><LF>RING 2<CR><LF>"
             00:00:11.000 RI off)",
         .calls = {{1, {2, 4}, 1}, {10, {0.4, 0.2, 0.4, 2}, 1}}},
        {.what = "+VDR gives the length of each burst and pause",
         .sends = {{0, "ATE0+VDR=1,0\r"}},
         .until = 20,
         .transcript = R"(
             00:00:00.000 TX "ATE0+VDR=1,0<CR>"
             00:00:00.000 RX "ATE0+VDR=1,0<CR>"
             00:00:00.000 RX "<CR><LF>OK<CR><LF>"
             00:00:01.000 RI on
             00:00:01.000 RX "<CR><LF>RING<CR><LF>"
             00:00:01.400 RI off
             00:00:01.400 RX "<CR><LF>DRON=4<CR><LF>"
             00:00:01.600 RI on
             00:00:01.600 RX "<CR><LF>DROF=2<CR><LF>"
             00:00:01.600 RX "<CR><LF>RING<CR><LF>"
             00:00:02.000 RI off
             00:00:02.000 RX "<CR><LF>DRON=4<CR><LF>"
             00:00:04.000 RI on
             00:00:04.000 RX "<CR><LF>DROF=20<CR><LF>"
             00:00:04.000 RX "<CR><LF>RING<CR><LF>"
             00:00:04.400 RI off
             00:00:04.400 RX "<CR><LF>DRON=4<CR><LF>"
             00:00:04.600 RI on
             00:00:04.600 RX "<CR><LF>DROF=2<CR><LF>"
             00:00:04.600 RX "<CR><LF>RING<CR><LF>"
             00:00:05.000 RI off
             00:00:05.000 RX "<CR><LF>DRON=4<CR><LF>")",
         .calls = {{1, {0.4, 0.2, 0.4, 2}, 2}}},
        {.what = "values out of range, two commands chained, an unknown one",
         .sends = {{0, "ATE0+VCID=3\r"}, {1, "AT-SDR=8\r"}, {2, "AT+VCID=1;+VDR=1,0\r"}, {3, "AT+FOO=1\r"}},
         .until = 4,
         .transcript = R"(
             00:00:00.000 TX "ATE0+VCID=3<CR>"
             00:00:00.000 RX "ATE0+VCID=3<CR>"
             00:00:00.000 RX "<CR><LF>ERROR<CR><LF>"
             00:00:01.000 TX "AT-SDR=8<CR>"
             00:00:01.000 RX "<CR><LF>ERROR<CR><LF>"
             00:00:02.000 TX "AT+VCID=1;+VDR=1,0<CR>"
             00:00:02.000 RX "<CR><LF>OK<CR><LF>"
             00:00:03.000 TX "AT+FOO=1<CR>"
             00:00:03.000 RX "<CR><LF>ERROR<CR><LF>")"},
    };
    for (const auto& c : cases) EXPECT_EQ(session(c), transcriptLines(c.transcript)) << c.what;
}

TEST_F(SimModemTest, RingIndicatorThatNeverReachesTheComputer) {
    LineSetup setup;
    setup.modems[1] = ModemSetup{.noRingIndicator = true};
    startLine(setup);
    port = ports->open(1);
    ports->line().ring({1, 1}, 1);
    sim->pollWait();
    EXPECT_TRUE(ports->line().ringIndicator());
    EXPECT_EQ(port->modemStatus() & ComPort::MODEM_RI, 0);
}

TEST_F(SimModemTest, ReplyWaitsInTheReceiveQueueUntilRead) {
    startLine(modemsOn({1}));
    port = ports->open(1);
    port->write("AT\r");
    EXPECT_EQ(port->read(), "AT\r\r\nOK\r\n");
    EXPECT_EQ(port->read(), "");
}

TEST_F(SimModemTest, ReceiveQueueKeepsTheNewestBytes) {
    startLine(modemsOn({1}));
    port = ports->open(1);
    SimModem* modem = ports->modem(1);
    for (int i = 0; i < 100; ++i) modem->emit(std::string(100, 'x'));
    modem->emit("OK");
    std::string got = port->read();
    EXPECT_EQ(got.size(), ComPort::RECEIVE_LIMIT);
    EXPECT_EQ(got.substr(got.size() - 3), "xOK");
}

TEST_F(SimModemTest, RingIndicatorInTheStatusByte) {
    startLine(modemsOn({1}));
    port = ports->open(1);
    ports->line().ring({1, 1}, 1);
    sim->pollWait();  // the burst starts as time passes
    EXPECT_EQ(port->modemStatus() & ComPort::MODEM_RI, ComPort::MODEM_RI);
    sim->advanceBy(1500000);
    EXPECT_EQ(port->modemStatus() & ComPort::MODEM_RI, 0);
}

TEST_F(SimModemTest, PortsWithNothingAndPortsThatDoNotExist) {
    startLine(modemsOn({1}, {2}));
    auto bare = ports->open(2);
    ASSERT_TRUE(bare);
    bare->write("AT\r");
    EXPECT_EQ(bare->read(), "");
    EXPECT_EQ(bare->modemStatus(), 0);
    EXPECT_EQ(transcriptText(), "00:00:00.000 TX \"AT<CR>\"\n");
    EXPECT_FALSE(ports->open(3));
    EXPECT_FALSE(ports->open(4));
}

TEST(ExchangeServiceCodes, WhatTheDialledDigitsMean) {
    struct Case {
        const char* dialled;
        ServiceCode::Kind kind;
        const char* number;
    } cases[] = {
        {"73#", ServiceCode::FORWARD_OFF, ""},
        {"1173", ServiceCode::FORWARD_OFF, ""},
        {"72#5551234", ServiceCode::FORWARD_ON, "5551234"},
        {"72,,5551234", ServiceCode::FORWARD_ON, "5551234"},  // pulse: a pause instead of '#'
        {"72,5551234", ServiceCode::FORWARD_ON, "5551234"},
        {"72#555,1234", ServiceCode::FORWARD_ON, "5551234"},
        {"72#", ServiceCode::FORWARD_REFUSED, ""},  // no number: refused
        {"72,,", ServiceCode::FORWARD_REFUSED, ""},
        {"725551234", ServiceCode::NONE, ""},  // an ordinary call
        {"5551234", ServiceCode::NONE, ""},
        {"", ServiceCode::NONE, ""},
        {"173#", ServiceCode::NONE, ""},
    };
    for (const auto& c : cases) {
        ServiceCode code = readServiceCode(c.dialled);
        EXPECT_EQ(code.kind, c.kind) << c.dialled;
        EXPECT_EQ(code.number, c.number) << c.dialled;
    }
}

TEST(ExchangeCalls, NumberAndTail) {
    struct Case {
        const char* dialled;
        const char* number;
        const char* tail;
    } cases[] = {
        {"5551234", "5551234", ""},
        {"5551234,,,,9191,9191", "5551234", ",,,,9191,9191"},  // a wake-up call
        {"5551234,,42#", "5551234", ",,42#"},                  // a pager message
        {",,,,9191,9191", "9191", ",9191"},                    // no number: the tones are dialled as one
        {",,", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        CallReading call = readCall(c.dialled);
        EXPECT_EQ(call.number, c.number) << c.dialled;
        EXPECT_EQ(call.tail, c.tail) << c.dialled;
    }
}

// Each step dials a command, gives it up with an empty line 25 s later, and
// leaves the exchange in the state shown, with the EXCHANGE lines shown:
// every code the exchange takes is confirmed, changed or not.
TEST_F(SimModemTest, ExchangeKeepsTheForwardingState) {
    struct Step {
        const char* command;
        double giveUpAfter;
        const char* exchange;  // the EXCHANGE lines of the step, "|" between
        const char* forwarding;
    } steps[] = {
        {"ATDT72#5551234", 25, "forwarding to 5551234", "5551234"},
        {"ATDT72#5551234", 25, "forwarding to 5551234", "5551234"},  // unchanged, confirmed
        {"ATDT73#", 25, "forwarding off", ""},
        {"ATDT73#", 25, "forwarding off", ""},
        {"ATDP72,,555-1234", 25, "forwarding to 5551234", "5551234"},
        {"ATDP1173", 25, "forwarding off", ""},
        {"ATDP72#5551234", 25, "call to 725551234", ""},  // pulse has no '#': an ordinary call
        {"ATDT72#", 25, "forwarding refused: no number", ""},
        {"ATDT72#5559999", 1.25, "call to 72", ""},  // given up after "72": nothing set
        {"ATDT73#!72#5550000", 25, "forwarding off|forwarding to 5550000", "5550000"},  // a flash starts anew
        {"ATDT72#5550000!73#", 25, "forwarding to 5550000|forwarding off", ""},
    };
    startLine(modemsOn({1}));
    port = ports->open(1);
    double t = 0;
    for (const auto& s : steps) {
        size_t before = transcriptText().size();
        atSeconds(t, [this, cmd = std::string(s.command)] { port->write(cmd + "\r"); });
        atSeconds(t + s.giveUpAfter, [this] { port->write("\r"); });
        t += 30;
        sim->advanceTo(std::llround(t * 1e6));
        std::string lines = transcriptText().substr(before), exchange;
        for (size_t at = lines.find(" EXCHANGE "); at != std::string::npos; at = lines.find(" EXCHANGE ", at + 1)) {
            size_t end = lines.find('\n', at);
            if (!exchange.empty()) exchange += "|";
            exchange += lines.substr(at + 10, end - at - 10);
        }
        EXPECT_EQ(exchange, s.exchange) << s.command;
        EXPECT_EQ(ports->line().forwarding(), s.forwarding) << s.command;
    }
}

}  // namespace
