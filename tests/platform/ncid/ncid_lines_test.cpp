// The protocol's lines as korvel writes them, field by field, with what a
// caller's number and name may bring; every line is checked against the
// rules a client reads them by as well.
#include "platform/ncid/ncid_lines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/support/ncid_client.h"

namespace {

using namespace std::string_literals;

// The hour and second have one digit, so missing zero padding shows, and day 26 cannot pass for a
// month if the two were swapped.
const NcidTime MORNING{2026, 12, 26, 9, 15, 2};

// The caller's three strings are number, name and the reason for a missing number, in that order;
// the two strings after it are what must come out.
struct CallerCase {
    const char* what;
    NcidCaller caller;
    std::string number;  // the NMBR field's data
    std::string name;    // the NAME field's data
};

class CallerFields : public ::testing::TestWithParam<CallerCase> {};

TEST_P(CallerFields, BecomeFieldDataThatKeepsTheRules) {
    const CallerCase& c = GetParam();
    std::string line = ncidCallLine(NcidCallType::CID, MORNING, "-", c.caller);
    // The rules are checked on the whole line first, since a stray star or control character could
    // leave the two fields below looking right.
    EXPECT_EQ(ncidLineProblem(line), "") << line;
    EXPECT_EQ(ncidField(line, "NMBR"), c.number) << line;
    EXPECT_EQ(ncidField(line, "NAME"), c.name) << line;
    // The first line feed found must also be the last character, which rules out a second line
    // smuggled in through a name.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line";
}

// One character over the limit of 50. The case that uses it adds a Z, making 52, and expects the
// first 50 back.
const std::string FIFTY_ONE(51, 'A');

// A control character becomes one blank, and so does a two-byte C1 control; blanks at the ends
// then go, so a name starting with ESC starts with "[". Bytes that are no UTF-8 give one question
// mark each: after the X, two and then three bad bytes make five. In the last case a two-byte
// letter replaces two of 60 x, leaving 59 characters, of which 50 are kept, in 51 bytes. Some
// literals are split because a hex escape would swallow following hex digits, and the s suffix
// keeps the NUL from ending the string.
INSTANTIATE_TEST_SUITE_P(
    Ncid, CallerFields,
    ::testing::Values(
        CallerCase{"a caller", {"5551234", "SMITH JOHN", ""}, "5551234", "SMITH JOHN"},
        CallerCase{"no name", {"5551234", "", ""}, "5551234", "NO NAME"},
        CallerCase{"nothing at all", {"", "", ""}, "NO-NUMBER", "NO NAME"},
        CallerCase{"a private number", {"", "", "private"}, "PRIVATE", "PRIVATE"},
        CallerCase{
            "out of area, with a name", {"", "WIRELESS CALLER", "out-of-area"}, "OUT-OF-AREA", "WIRELESS CALLER"},
        CallerCase{"anonymous", {"", "", "anonymous"}, "ANONYMOUS", "ANONYMOUS"},
        CallerCase{"an unknown reason is no reason", {"", "", "secret"}, "NO-NUMBER", "NO NAME"},
        CallerCase{"stars are the field separator", {"*67*555", "**WIN*A*PRIZE**", ""}, "-67-555", "--WIN-A-PRIZE--"},
        CallerCase{"a name that would end the line and start another",
                   {"5551234", "X\r\nHUP: *NMBR*911*", ""},
                   "5551234",
                   "X  HUP: -NMBR-911-"},
        CallerCase{"terminal escapes and NUL",
                   {"555\x00"
                    "1234"s,
                    "\x1b[2J\x1b]0;owned\x07OK", ""},
                   "555 1234",
                   "[2J ]0;owned OK"},
        CallerCase{"DEL and C1 controls",
                   {"5551234",
                    "A\x7f"
                    "B\xc2\x85"
                    "C\xc2\x9b"
                    "D",
                    ""},
                   "5551234",
                   "A B C D"},
        CallerCase{"bytes that are no UTF-8",
                   {"5551234", "\xff\xfeM\xc3(X\xc0\xaf\xed\xa0\x80", ""},
                   "5551234",
                   "??M?(X?????"},
        CallerCase{"UTF-8 kept",
                   {"+44 20 7946 0958", "M\xc3\xbcller \xe6\x9d\xb1\xe4\xba\xac", ""},
                   "+44 20 7946 0958",
                   "M\xc3\xbcller \xe6\x9d\xb1\xe4\xba\xac"},
        CallerCase{"blanks at either end", {"  5551234 ", "\t SMITH \n", ""}, "5551234", "SMITH"},
        CallerCase{"only blanks and controls", {"\r\n", " \x01 ", "private"}, "PRIVATE", "PRIVATE"},
        CallerCase{
            "a name past 50 characters is cut", {"5551234", FIFTY_ONE + "Z", ""}, "5551234", FIFTY_ONE.substr(0, 50)},
        CallerCase{"characters, not bytes, are counted",
                   {"5551234", std::string(60, 'x').replace(0, 2, "\xc3\xa9"), ""},
                   "5551234",
                   std::string("\xc3\xa9") + std::string(49, 'x')}),
    [](const auto& p) {
        std::string name;
        // Blanks and punctuation are not allowed in a GoogleTest name, so "no name" becomes
        // no_name; two texts that differ only in such characters would clash.
        for (char c : std::string(p.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(NcidLines, CallLinesOfEachTypeWriteEveryFieldInTheirOrder) {
    NcidCaller caller{"5551234", "SMITH JOHN", ""};
    // The full text is compared here because the field helper would not notice fields in the wrong
    // order. The HUP line below differs from this one in its type alone.
    EXPECT_EQ(ncidCallLine(NcidCallType::CID, MORNING, "-", caller),
              "CID: *DATE*12262026*TIME*0915*LINE*-*NMBR*5551234*MESG*NONE*NAME*SMITH JOHN*\n");
    EXPECT_EQ(ncidCallLine(NcidCallType::HUP, MORNING, "-", caller),
              "HUP: *DATE*12262026*TIME*0915*LINE*-*NMBR*5551234*MESG*NONE*NAME*SMITH JOHN*\n");
    // Twenty characters reach just past the type: 8 for "CIDLOG: ", 6 for "*DATE*" and the first 6
    // digits of the date.
    EXPECT_EQ(ncidCallLine(NcidCallType::CIDLOG, MORNING, "POTS", caller).substr(0, 20), "CIDLOG: *DATE*122620");
    EXPECT_EQ(ncidCallLine(NcidCallType::HUPLOG, MORNING, "-", caller).substr(0, 8), "HUPLOG: ");
    // A line id holds to the rules of any field.
    EXPECT_EQ(ncidField(ncidCallLine(NcidCallType::CID, MORNING, "", caller), "LINE"), "-");
    // A star left in the id would end the field after A and shift what follows, so it becomes a
    // dash, as in a caller's name.
    EXPECT_EQ(ncidField(ncidCallLine(NcidCallType::CID, MORNING, "A*B", caller), "LINE"), "A-B");
}

// One moment is written in two ways: call lines carry hours and minutes without a colon, ring
// lines add the seconds and the colons.
struct TimeCase {
    NcidTime at;
    const char* date;
    const char* time;
    const char* ringTime;
};

TEST(NcidLines, DatesAreMonthDayYearAndTimesOnTheTwentyFourHourClock) {
    // The rows cover single digits in each part, the last second of a year, midnight as 0000
    // rather than 2400, and a year in another century.
    const TimeCase cases[] = {
        {{2026, 1, 5, 7, 4, 9}, "01052026", "0704", "07:04:09"},
        {{2026, 12, 31, 23, 59, 59}, "12312026", "2359", "23:59:59"},
        {{2027, 1, 1, 0, 0, 0}, "01012027", "0000", "00:00:00"},
        {{2100, 2, 28, 12, 30, 0}, "02282100", "1230", "12:30:00"},
    };
    for (const TimeCase& c : cases) {
        // Number and name are only there to fill the line; this test looks at its date and time.
        std::string call = ncidCallLine(NcidCallType::CID, c.at, "-", {"1", "A", ""});
        EXPECT_EQ(ncidField(call, "DATE"), c.date);
        EXPECT_EQ(ncidField(call, "TIME"), c.time);
        std::string ring = ncidRingLine("-", 1, c.at);
        EXPECT_EQ(ncidField(ring, "TIME"), c.ringTime);
        EXPECT_EQ(ncidLineProblem(call), "");
        EXPECT_EQ(ncidLineProblem(ring), "");
    }
}

TEST(NcidLines, RingLinesCarryTheCountTheEndOfRingingAndTheHangUp) {
    EXPECT_EQ(ncidRingLine("-", 3, MORNING), "CIDINFO: *LINE*-*RING*3*TIME*09:15:02*\n");
    // Both constants go in where a ring count would, so the field also carries states: 0 for the
    // end of ringing and -4 for a hang-up.
    EXPECT_EQ(ncidField(ncidRingLine("-", NCID_RINGING_STOPPED, MORNING), "RING"), "0");
    EXPECT_EQ(ncidField(ncidRingLine("-", NCID_HANGUP_COMPLETED, MORNING), "RING"), "-4");
    // The checker has to accept the minus sign, or the hang-up line would count as malformed.
    EXPECT_EQ(ncidLineProblem(ncidRingLine("-", NCID_HANGUP_COMPLETED, MORNING)), "");
}

TEST(NcidLines, StartUpLinesNameTheProgramAndItsVersion) {
    // The version comes from the build's macro, so a new version needs no change here.
    EXPECT_EQ(ncidServerLine(), std::string("200 Server: korvel (Ringwarden) ") + KORVEL_VERSION + "\n");
    EXPECT_EQ(ncidApiLine(), "210 API: 1.12 Feature Set 1\n");
    // The codes do not follow the order of events: 254 opens a log and 250 closes it, while 251,
    // 252 and 253 each stand alone in place of a log.
    EXPECT_EQ(ncidLogLine(NcidLogAnswer::NOT_SENT), "251 Call log not sent\n");
    EXPECT_EQ(ncidLogLine(NcidLogAnswer::EMPTY), "252 Call log empty\n");
    EXPECT_EQ(ncidLogLine(NcidLogAnswer::NO_LOG), "253 No Call log\n");
    EXPECT_EQ(ncidLogLine(NcidLogAnswer::START), "254 Start of call log\n");
    EXPECT_EQ(ncidLogLine(NcidLogAnswer::END), "250 End of call log\n");
    EXPECT_EQ(ncidOptionLine("hangup-1"), "OPT: hangup-1\n");
    EXPECT_EQ(ncidEndOfStartupLine(), "300 End of connection startup\n");
    // The line feed inside the text turns into a blank; otherwise "many" would reach the client as
    // a line of its own.
    EXPECT_EQ(ncidMessageLine("too\nmany"), "MSG: too many\n");
    for (const std::string& line : {ncidServerLine(), ncidApiLine(), ncidLogLine(NcidLogAnswer::START),
                                    ncidOptionLine("hangup-1"), ncidEndOfStartupLine(), ncidMessageLine("x")})
        EXPECT_EQ(ncidLineProblem(line), "") << line;
}

TEST(NcidLines, ClientLinesAreReadWithEitherLineEnd) {
    struct Case {
        const char* line;
        NcidClientLine::Kind kind;
        const char* text;
    };
    // Trailing blanks, CR and LF are dropped, but the double blank inside "client  x" is kept.
    // Commands must match whole and in upper case: "GOODBYE: now" and "hello: cmd: send_log" are
    // both OTHER.
    const Case cases[] = {
        {"", NcidClientLine::BLANK, ""},
        {" \t\r", NcidClientLine::BLANK, ""},
        {"HELLO: IDENT: client ncid 1.13", NcidClientLine::IDENT, "client ncid 1.13"},
        {"HELLO: IDENT:   client  x  \r\n", NcidClientLine::IDENT, "client  x"},
        {"HELLO: IDENT: client x; \r ", NcidClientLine::IDENT, "client x;"},
        {"GOODBYE \r", NcidClientLine::GOODBYE, ""},
        {"HELLO: CMD: no_log", NcidClientLine::NO_LOG, ""},
        {"HELLO: CMD: send_log\r", NcidClientLine::SEND_LOG, ""},
        {"HELLO: CMD: reread", NcidClientLine::OTHER, ""},
        {"hello: cmd: send_log", NcidClientLine::OTHER, ""},
        {"GOODBYE", NcidClientLine::GOODBYE, ""},
        {"GOODBYE: now", NcidClientLine::OTHER, ""},
        {"MSG: hello there###DATE*01012026*", NcidClientLine::OTHER, ""},
    };
    for (const Case& c : cases) {
        NcidClientLine read = readNcidClientLine(c.line);
        EXPECT_EQ(read.kind, c.kind) << c.line;
        // Text is filled for IDENT alone; even the MSG row, which has words to give, expects it
        // empty.
        EXPECT_EQ(read.text, c.text) << c.line;
    }
}

TEST(NcidLines, TheHistorysLocalTimesAreRead) {
    NcidTime t;
    ASSERT_TRUE(parseNcidTime("2026-12-26T09:15:02", t));
    EXPECT_EQ(t, MORNING);
    // Each string departs from the accepted form in one way: nothing at all, a blank for the T,
    // month 13, hour 24, no seconds, a trailing Z, a letter in the year.
    for (const char* bad : {"", "2026-12-26 09:15:02", "2026-13-26T09:15:02", "2026-12-26T24:00:00", "2026-12-26T09:15",
                            "2026-12-26T09:15:02Z", "x026-12-26T09:15:02"})
        EXPECT_FALSE(parseNcidTime(bad, t)) << bad;
}

TEST(NcidLines, TheCallLogIsALineForEachCallInItsOrder) {
    // Three calls go in and two lines come out: the entry whose time cannot be read is left out
    // without stopping the rest. The flag at the end of an entry chooses HUPLOG over CIDLOG.
    std::vector<std::string> log = ncidCallLog({{"2026-12-25T18:00:00", {"5551234", "SMITH JOHN", ""}, false},
                                                {"not a time", {"5550000", "", ""}, false},
                                                {"2026-12-26T09:15:02", {"", "", "private"}, true}},
                                               "-");
    EXPECT_EQ(log, (std::vector<std::string>{
                       "CIDLOG: *DATE*12252026*TIME*1800*LINE*-*NMBR*5551234*MESG*NONE*NAME*SMITH JOHN*\n",
                       "HUPLOG: *DATE*12262026*TIME*0915*LINE*-*NMBR*PRIVATE*MESG*NONE*NAME*PRIVATE*\n"}));
    for (const std::string& line : log) EXPECT_EQ(ncidLineProblem(line), "") << line;
    // No calls give no lines at all; the 254 and 250 lines around a log are not made here.
    EXPECT_TRUE(ncidCallLog({}, "-").empty());
}

TEST(NcidLines, TheCheckerRefusesWhatBreaksTheRules) {
    // The scripted client's checker, on lines that a faulty server would send.
    const char* bad[] = {
        "CID: *DATE*12262026*TIME*0915*LINE*-*NMBR*5551234*MESG*NONE*NAME*A*B*\n",
        "CID: *DATE*12262026*TIME*0915*LINE*-*NMBR**MESG*NONE*NAME*A*\n",
        "CID: *DATE*26122026*TIME*0915*LINE*-*NMBR*1*MESG*NONE*NAME*A*\n",
        "CID: *DATE*12262026*TIME*915*LINE*-*NMBR*1*MESG*NONE*NAME*A*\n",
        "CID: *DATE*12262026*TIME*0915*LINE*-*NMBR*1*NAME*A*\n",
        "CID: *DATE*12262026*TIME*0915*LINE*-*NMBR*1*MESG*NONE*NAME*A\x1b*\n",
        "CID: *DATE*12262026*TIME*0915*LINE*-*NMBR*1*MESG*NONE*NAME*A*",
        "CIDINFO: *LINE*-*RING*x*TIME*09:15:02*\n",
        "CIDINFO: *LINE*-*RING*1*TIME*0915*\n",
        "WHAT: nothing\n",
        "200\n",
    };
    // The other tests take an empty answer from the checker as proof, which is worth something
    // only if it can also object.
    for (const char* line : bad) EXPECT_NE(ncidLineProblem(line), "") << line;
}

}  // namespace
