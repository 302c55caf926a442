// The configuration file as users edit it by hand: other line ends, damaged
// files, values the menu could not have produced.
#include <gtest/gtest.h>

#include <cmath>

#include "base/runtime_error.h"
#include "config/configfile.h"
#include "config/settings.h"
#include "line/transcript.h"
#include "tests/support/config_text.h"
#include "tests/support/sim_fixture.h"

namespace {

class HandEdited : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        setDefaultSettings();
    }
    // Reads the file, then writes the settings it gave back out.
    std::string readThenWrite(const std::string& file) {
        writeFile("T.CFG", file);
        setDefaultSettings();
        readConfigFile("T.CFG");
        writeConfigFile("BACK.CFG");
        return readFile("BACK.CFG");
    }
    int readError(const std::string& file) {
        writeFile("T.CFG", file);
        try {
            readConfigFile("T.CFG");
        } catch (const RuntimeError& e) {
            return e.number;
        }
        return 0;
    }
};

// A file with something in every kind of line.
std::string sampleFile() {
    std::string s = withLine(1, "COMPORT= 2 ");
    auto set = [&s](int n, const std::string& text) {
        size_t start = 0;
        for (int i = 1; i < n; ++i) start = s.find("\r\n", start) + 2;
        s.replace(start, s.find("\r\n", start) - start, text);
    };
    set(2, "MODEM INIT STRING=M0L1");
    set(6, "LOG FILE NAME$=CALLS.LOG");
    set(12, " 510  1020 \"555 1234\"");
    set(18, " 60  120 \"555-9876\"");
    set(29, " 1  2 ");
    set(50, " 0  1380 ");
    set(55, "DELAY ADJUST= 2.5 ");
    set(57, "NOTIFY MESSAGE=,,9,9");
    set(61, " .4  .2  .4  2 ");
    set(66, "FALLBACK= 2 ");
    return s;
}

TEST_F(HandEdited, EveryLineEndReadsLikeCrLf) {
    const std::string crlf = sampleFile();
    ASSERT_EQ(readThenWrite(crlf), crlf);
    for (int n : {1, 2, 12, 29, 57, 61}) {
        std::string lf = crlf;
        size_t at = 0;
        for (int i = 1; i <= n; ++i) at = lf.find("\r\n", at) + (i < n ? 2 : 0);
        lf.erase(at, 1);  // line n ends in LF alone
        EXPECT_EQ(readThenWrite(lf), crlf) << "line " << n << " with LF alone";
    }
    const std::pair<const char*, std::string> cases[] = {
        {"LF alone", withLineEnds(crlf, "\n")},
        {"CR alone", withLineEnds(crlf, "\r")},
        {"LF alone, no line end after the last line",
         withLineEnds(crlf, "\n").substr(0, withLineEnds(crlf, "\n").size() - 1)},
    };
    for (const auto& [what, file] : cases) EXPECT_EQ(readThenWrite(file), crlf) << what;
}

TEST_F(HandEdited, LineEndsOfAnyKindEndUnquotedItems) {
    std::string file = withLineEnds(withLine(20, " 1  2 5551234"), "\n");
    readThenWrite(file);
    EXPECT_EQ(settings.notifySchedule.day[1].number, "5551234");
    EXPECT_EQ(settings.notifySchedule.day[2].onTime, 0);
    EXPECT_EQ(settings.notifySchedule.day[2].number, "");
}

TEST_F(HandEdited, ALineOver64KiBIsABadFile) {
    const std::string longest(65536, 'x');
    EXPECT_EQ(readError(withLine(2, "MODEM INIT STRING=" + longest.substr(18))), 0);
    EXPECT_EQ(settings.modemInitString.size(), 65536u - 18);
    const std::pair<const char*, std::string> cases[] = {
        {"a scalar line", withLine(2, "MODEM INIT STRING=" + longest)},
        {"a schedule row", withLine(12, " 0  0 \"" + longest + "\"")},
        {"blanks before an item", withLine(28, std::string(70000, ' ') + "1 2")},
        {"a megabyte without any line end", std::string(1 << 20, 'A')},
        {"a megabyte of one quoted item", withLine(12, " 0  0 \"" + std::string(1 << 20, '5'))},
    };
    for (const auto& [what, file] : cases) EXPECT_EQ(readError(file), ERR_LINE_BUFFER_OVERFLOW) << what;
}

TEST_F(HandEdited, DelayAdjustStaysWithinWhatTheMenuCanEnter) {
    const std::pair<const char*, float> cases[] = {
        {"0", 0},      {"2.5", 2.5f},  {"999", 999}, {"1000", 999}, {"1440", 999},
        {"1e38", 999}, {"1E400", 999}, {"-5", 0},    {"-1e400", 0}, {"junk", 0},
    };
    for (auto [text, want] : cases) {
        readThenWrite(withLine(55, std::string("DELAY ADJUST= ") + text + " "));
        EXPECT_FLOAT_EQ(settings.delayAdjust, want) << text;
    }
}

TEST_F(HandEdited, ACadenceBeyondASingleRealIsTheLargestOneAndReadsBack) {
    const std::pair<const char*, const char*> cases[] = {
        {"1E+39", " 3.402823E+38 "},
        {"-1D400", "-3.402823E+38 "},
        {"3.4028234E+38", " 3.402823E+38 "},
        {"1E+38", " 1E+38 "},
    };
    for (auto [text, written] : cases) {
        std::string once = readThenWrite(withLine(61, std::string(" ") + text + "  .2  .4  2 "));
        EXPECT_TRUE(std::isfinite(settings.cadenceTable.row[2][0])) << text;
        EXPECT_EQ(once, withLine(61, std::string(written) + " .2  .4  2 ")) << text;
        EXPECT_EQ(readThenWrite(once), once) << text;
    }
}

TEST_F(HandEdited, QuotesInANumberAreDroppedSoTheSaveReadsBack) {
    // Read unquoted, the number keeps its quote; written back, it would end
    // its quoted item early.
    std::string once = readThenWrite(withLine(12, " 0  0 5\"55"));
    EXPECT_EQ(settings.forwardSchedule.day[1].number, "5\"55");
    std::string twice = readThenWrite(once);
    EXPECT_EQ(twice, once);
    EXPECT_EQ(settings.forwardSchedule.day[1].number, "555");
    EXPECT_EQ(twice, withLine(12, " 0  0 \"555\""));
}

// Both kinds of forwarding on, which the menu never leaves: scheduled
// forwarding stays, and the reader says so once however often it reads.
TEST_F(HandEdited, BothForwardingsOnKeepTheScheduledOneAndSaySo) {
    settings.forwarding = YES;
    settings.privateForwarding = YES;
    writeConfigFile("T.CFG");
    for (int read = 0; read < 2; ++read) {
        setDefaultSettings();
        readConfigFile("T.CFG");
        EXPECT_NE(settings.forwarding, NO);
        EXPECT_EQ(settings.privateForwarding, NO);
    }
    EXPECT_EQ(sim->service().notesAtEnd,
              std::vector<std::string>{"korvel: T.CFG has both FORWARDING and PRIVATE FORWARDING on: scheduled "
                                       "forwarding is used, and Private Forwarding is off"});
}

TEST_F(HandEdited, AQuoteLeftOpenEndsWithItsLine) {
    // The next row is read as itself: its line never becomes part of the
    // number, to be dialled as a command of its own.
    std::string file = withLine(13, " 60  120 \"ATH1;Z\"");
    file = file.replace(file.find(" 0  0 \"\"\r\n"), 10, " 10  20 \"555-0100\r\n");
    for (const auto& lineEnd : {std::string("\r\n"), std::string("\n"), std::string("\r")}) {
        SCOPED_TRACE(Transcript::escape(lineEnd));
        readThenWrite(withLineEnds(file, lineEnd));
        EXPECT_EQ(settings.forwardSchedule.day[1].number, "555-0100");
        EXPECT_EQ(settings.forwardSchedule.day[1].offTime, 20);
        EXPECT_EQ(settings.forwardSchedule.day[2].onTime, 60);
        EXPECT_EQ(settings.forwardSchedule.day[2].number, "ATH1;Z");
        EXPECT_EQ(settings.forwardSchedule.day[3].number, "");
        EXPECT_EQ(settings.notifySchedule.day[1].number, "");
    }
    // Each line of a quote that never closes is an item of its own, so none
    // grows past the bound of a line.
    std::string lines;
    for (int i = 0; i < 20000; ++i) lines += "\"" + std::string(60, '5') + "\r\n";
    EXPECT_EQ(readError(firstLines(11) + lines), 0);
    for (int d = 1; d <= 7; ++d) EXPECT_LE(settings.forwardSchedule.day[d].number.size(), 60u) << d;
}

TEST_F(HandEdited, ControlBytesNeverReachAModemCommand) {
    const std::string controls = std::string("\x01\x07\t\x1b\x7f") + '\0';
    struct Case {
        const char* what;
        int line;
        std::string text;
        std::string want;
        std::string (*field)();
    };
    const Case cases[] = {
        {"the init string", 2, "MODEM INIT STRING=M0" + controls + "L1", "M0L1",
         [] { return settings.modemInitString; }},
        {"the notify message", 57, "NOTIFY MESSAGE=,," + controls + "9,9", ",,9,9",
         [] { return settings.notifyMessage; }},
        {"a quoted number", 20, " 0  0 \"555" + controls + "-0142\"", "555-0142",
         [] { return settings.notifySchedule.day[1].number; }},
        {"a number without quotes", 36, " 0  0 555" + controls + "1234", "5551234",
         [] { return settings.wakeUpSchedule.day[1].number; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        readThenWrite(withLine(c.line, c.text));
        EXPECT_EQ(c.field(), c.want);
    }
    // A file name is no part of a command: it keeps what the file says.
    readThenWrite(withLine(6, "LOG FILE NAME$=A\x01.LOG"));
    EXPECT_EQ(settings.logFileName, "A\x01.LOG");
}

}  // namespace
