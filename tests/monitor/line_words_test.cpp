// What monitoring makes of the modem's words: the caller as the log and the
// call command get it, and the cadence a modem's report stands for.
#include "monitor/line_words.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "config/configfile.h"
#include "config/settings.h"
#include "monitor/cadence.h"
#include "monitor/call_command.h"
#include "monitor/caller_text.h"
#include "platform/keys.h"
#include "platform/sim/sim_platform.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/transcript_text.h"

namespace {

CallerId callerOf(const std::string& number, const std::string& name, CallerPrivacy why = CallerPrivacy::NONE,
                  CallerPrivacy nameWhy = CallerPrivacy::NONE) {
    CallerId c;
    c.any = true;
    c.number = number;
    c.name = name;
    c.numberGiven = true;
    c.numberPrivacy = why;
    c.namePrivacy = nameWhy;
    return c;
}

TEST(CallerText, WhatALogLineAndTheCallCommandGet) {
    struct Case {
        CallerId caller;
        const char* log;
        const char* privacy;
    } cases[] = {
        {callerOf("5551234", "SMITH JOHN"), " from 5551234 (SMITH JOHN)", ""},
        {callerOf("5551234", ""), " from 5551234", ""},
        {callerOf("", "", CallerPrivacy::PRIVATE), " from private", "private"},
        {callerOf("", "", CallerPrivacy::OUT_OF_AREA), " from out of area", "out-of-area"},
        {callerOf("", "", CallerPrivacy::ANONYMOUS), " from anonymous", "anonymous"},
        // The name withheld while the number came: the number is what counts.
        {callerOf("5551234", "", CallerPrivacy::NONE, CallerPrivacy::PRIVATE), " from 5551234", ""},
        // Only the name's absence was told.
        {callerOf("", "", CallerPrivacy::NONE, CallerPrivacy::OUT_OF_AREA), " from out of area", "out-of-area"},
        {callerOf("", "ACME LTD"), " from unknown number (ACME LTD)", ""},
        // Data from outside: no control byte reaches the log; Latin-1 and
        // UTF-8 names come out in the code page.
        {callerOf("555\x1b[2J", "A\rB\x07"), " from 555?[2J (A?B?)", ""},
        {callerOf("5551234", "M\xc3\xbcller"), " from 5551234 (M\x81ller)", ""},
        {callerOf("5551234", "M\xfcller"), " from 5551234 (M\x81ller)", ""},
        {CallerId{}, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(callerLogText(c.caller), c.log) << c.log;
        EXPECT_EQ(callerPrivacyWord(c.caller), c.privacy) << c.log;
    }
    CallerId dateOnly;
    dateOnly.any = true;
    dateOnly.date = "0103";
    EXPECT_EQ(callerLogText(dateOnly), "");  // no number, no name, no reason: nothing to say
}

TEST(CallerText, TheMachineIsToldTheCallerAsSafeText) {
    CallerId withheld = callerOf("", "", CallerPrivacy::PRIVATE);
    dos::CallReport report = callReport(CallKind::INCOMING, 1, 3, "2000-01-03T09:00:28");
    addCaller(report, withheld);
    EXPECT_EQ(report.number, "");
    EXPECT_EQ(report.name, "");
    EXPECT_EQ(report.privacy, "private");
    CallerId named = callerOf("5551234", "M\xc3\xbcller\n");
    addCaller(report, named);
    EXPECT_EQ(report.number, "5551234");
    EXPECT_EQ(report.name, "M\xc3\xbcller?");  // UTF-8 for the machine, no line feed
    EXPECT_EQ(report.privacy, "");
    // As it came, not as the screen shows it: neither the code page's
    // question marks nor the panel's cut.
    const std::string polish = "\xc5\x81ukasz \xc5\xbb\xc3\xb3\xc5\x82\xc4\x87";  // Łukasz Żółć
    const std::string number = "+44 1632 960123 ext 4567", name = std::string(60, 'N') + " " + polish;
    CallerId longOne = callerOf(number, name);
    addCaller(report, longOne);
    EXPECT_EQ(report.number, number);
    EXPECT_EQ(report.name, name);
    EXPECT_EQ(callerReport(longOne), (dos::CallerReport{number, name, ""}));
    EXPECT_EQ(callerLogText(callerOf("5551234", polish)),
              " from 5551234 (?ukasz ?\xa2?"
              "?)");  // the log as before
}

class CadenceReports : public SimTest {};

TEST_F(CadenceReports, AReportStandsForTheCadenceItIsMappedTo) {
    SimPlatform::Config config;
    config.conf.machine.line.cadenceReports = {{"A", "SS"}, {"1", "SL"}, {"B", "XX"}};
    start(config);
    EXPECT_EQ(reportedCadence('A'), CADENCE_SS);
    EXPECT_EQ(reportedCadence('1'), CADENCE_SL);
    EXPECT_EQ(reportedCadence('B'), CADENCE_NONE);  // mapped to no cadence
    EXPECT_EQ(reportedCadence('C'), CADENCE_NONE);  // not mapped
}

// Monitoring a modem whose RI never reaches the computer: "auto" takes its
// call from the words and says so once at the end, however many calls; the
// indicator alone hears nothing of it and reads no word.
class WordsMonitoring : public LineTest {
protected:
    void monitorTwoCalls(dos::RingSource source, bool noRi = true) {
        LineSetup setup;
        setup.modems[1] = ModemSetup{};
        setup.modems[1].noRingIndicator = noRi;
        machine.line.ringSource = source;
        startLine(setup, 9);
        setDefaultSettings();
        settings.logAllCalls = YES;
        writeConfigFile("TOLVERN.CFG");
        for (double at : {10.0, 40.0}) atSeconds(at, [this] { ports->line().ring({2.0, 4.0}, 2); });
        atSeconds(70, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
        atSeconds(75, [&] { sim->typeKey('D', "D"); });
        EXPECT_EQ(programMain("/G:M"), 0);
    }
    int notesSaying(const std::string& words) const {
        const auto& notes = sim->service().notesAtEnd;
        return static_cast<int>(std::count_if(
            notes.begin(), notes.end(), [&](const std::string& n) { return n.find(words) != std::string::npos; }));
    }
};

TEST_F(WordsMonitoring, AutoTakesTheCallFromTheWordsAndSaysSoOnce) {
    monitorTwoCalls(dos::RingSource::AUTO);
    EXPECT_EQ(readFile("TOLVERN.LOG"),
              "Incoming Call LL 2 rings on 01-03-2000 at 09:00\r\n"
              "Incoming Call LL 2 rings on 01-03-2000 at 09:00\r\n");
    EXPECT_EQ(notesSaying("stayed off while the modem said RING"), 1);
}

// Where RI works, "auto" times the call by it: its RING words are not a
// second call, and nothing is said.
TEST_F(WordsMonitoring, AutoTimesTheCallByRiWhereRiWorks) {
    monitorTwoCalls(dos::RingSource::AUTO, false);
    EXPECT_EQ(readFile("TOLVERN.LOG"),
              "Incoming Call LL 2 rings on 01-03-2000 at 09:00\r\n"
              "Incoming Call LL 2 rings on 01-03-2000 at 09:00\r\n");
    EXPECT_EQ(notesSaying("stayed off"), 0);
}

TEST_F(WordsMonitoring, TheIndicatorAloneHearsNothingOfAModemWithoutRi) {
    monitorTwoCalls(dos::RingSource::INDICATOR);
    EXPECT_EQ(readFile("TOLVERN.LOG"), "");
    EXPECT_EQ(notesSaying("stayed off"), 0);
    EXPECT_EQ(transcriptText().find("Q0V1"), std::string::npos);  // the modem stays quiet
}

}  // namespace
