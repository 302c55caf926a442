#include "config/configfile.h"

#include <cmath>

#include "base/runtime_error.h"
#include "config/settings.h"
#include "platform/dos.h"
#include "tests/support/config_text.h"
#include "tests/support/sim_fixture.h"

namespace {

class ConfigFile : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        setDefaultSettings();
    }
};

TEST_F(ConfigFile, DefaultsAreWrittenByteForByte) {
    writeConfigFile("TOLVERN.CFG");
    EXPECT_EQ(readFile("TOLVERN.CFG"), DEFAULT_FILE);
    EXPECT_FALSE(exists("TOLVERN.CFG.$$$"));
}

TEST_F(ConfigFile, EveryFieldSurvivesARoundTrip) {
    Settings& s = settings;
    s.comPort = 3;
    s.modemInitString = "S7=45=X";  // contains "="
    s.machineRings = 6;
    s.logMachineCalls = YES;
    s.logAllCalls = NO;
    s.logFileName = "CALLS.LOG";
    s.logFileMode = 2;
    s.forwarding = YES;
    s.notify = YES;
    s.answerBeepHangup = YES;
    WeeklySchedule* schedules[] = {&s.forwardSchedule, &s.notifySchedule, &s.abhSchedule, &s.wakeUpSchedule,
                                   &s.abortSchedule};
    for (int i = 0; i < 5; ++i)
        for (int d = 1; d <= 7; ++d) {
            schedules[i]->day[d].onTime = 100 * i + 10 * d;
            schedules[i]->day[d].offTime = 1439 - 10 * d - i;
            if (i != 2 && i != 4) schedules[i]->day[d].number = "1 555-01" + std::to_string(d) + std::to_string(i);
        }
    s.wakeUp = YES;
    s.configAbort = YES;
    s.foregroundColor = 14;
    s.backgroundColor = 1;
    s.delayAdjust = 2.5f;
    s.privateForwarding = NO;
    s.notifyMessage = "9,,*#!W@";
    s.ringCadence = 3;
    for (int c = 1; c <= 3; ++c)
        for (int v = 0; v < 4; ++v) s.cadenceTable.row[c][v] = 1.977539f * static_cast<float>(c) + 0.1234567f * v;
    s.maxNotifyAttempts = 9;
    s.minNotifyAttempts = 2;
    s.dialType = 2;
    s.fallback = 2;
    Settings written = s;

    writeConfigFile("TOLVERN.CFG");
    setDefaultSettings();
    readConfigFile("TOLVERN.CFG");

    EXPECT_EQ(s.comPort, written.comPort);
    EXPECT_EQ(s.modemInitString, written.modemInitString);
    EXPECT_EQ(s.machineRings, written.machineRings);
    EXPECT_EQ(s.logMachineCalls, written.logMachineCalls);
    EXPECT_EQ(s.logAllCalls, written.logAllCalls);
    EXPECT_EQ(s.logFileName, written.logFileName);
    EXPECT_EQ(s.logFileMode, written.logFileMode);
    EXPECT_EQ(s.forwarding, written.forwarding);
    EXPECT_EQ(s.notify, written.notify);
    EXPECT_EQ(s.answerBeepHangup, written.answerBeepHangup);
    const WeeklySchedule* wrote[] = {&written.forwardSchedule, &written.notifySchedule, &written.abhSchedule,
                                     &written.wakeUpSchedule, &written.abortSchedule};
    for (int i = 0; i < 5; ++i)
        for (int d = 1; d <= 7; ++d) {
            EXPECT_EQ(schedules[i]->day[d].onTime, wrote[i]->day[d].onTime) << i << d;
            EXPECT_EQ(schedules[i]->day[d].offTime, wrote[i]->day[d].offTime) << i << d;
            EXPECT_EQ(schedules[i]->day[d].number, wrote[i]->day[d].number) << i << d;
        }
    EXPECT_EQ(s.wakeUp, written.wakeUp);
    EXPECT_EQ(s.configAbort, written.configAbort);
    EXPECT_EQ(s.foregroundColor, written.foregroundColor);
    EXPECT_EQ(s.backgroundColor, written.backgroundColor);
    EXPECT_EQ(s.delayAdjust, written.delayAdjust);
    EXPECT_EQ(s.privateForwarding, written.privateForwarding);
    EXPECT_EQ(s.notifyMessage, written.notifyMessage);
    EXPECT_EQ(s.ringCadence, written.ringCadence);
    for (int c = 1; c <= 3; ++c)
        for (int v = 0; v < 4; ++v)
            EXPECT_NEAR(s.cadenceTable.row[c][v], written.cadenceTable.row[c][v],
                        std::fabs(written.cadenceTable.row[c][v]) * 1e-6)
                << c << v;
    EXPECT_EQ(s.maxNotifyAttempts, written.maxNotifyAttempts);
    EXPECT_EQ(s.minNotifyAttempts, written.minNotifyAttempts);
    EXPECT_EQ(s.dialType, written.dialType);
    EXPECT_EQ(s.fallback, written.fallback);
}

TEST_F(ConfigFile, ReaderQuirks) {
    struct Case {
        const char* what;
        std::string file;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"value without blanks", withLine(1, "COMPORT=2"), [] { EXPECT_EQ(settings.comPort, 2); }},
        {"no = makes the whole line the value", withLine(1, "COMPORT 2"), [] { EXPECT_EQ(settings.comPort, 0); }},
        {"misspelt key still counts", withLine(1, "comprt= 4 "), [] { EXPECT_EQ(settings.comPort, 4); }},
        {"1 for yes is kept as 1", withLine(8, "FORWARDING=1"), [] { EXPECT_EQ(settings.forwarding, 1); }},
        {"only the first = separates", withLine(2, "MODEM INIT STRING=S0=1"),
         [] { EXPECT_EQ(settings.modemInitString, "S0=1"); }},
        {"string keeps its blanks", withLine(57, "NOTIFY MESSAGE= 9,9 "),
         [] { EXPECT_EQ(settings.notifyMessage, " 9,9 "); }},
        {"integer outside 16 bits is clamped", withLine(3, "ANSWERING MACHINE ANSWERS ON RING COUNT= 99999 "),
         [] { EXPECT_EQ(settings.machineRings, 32767); }},
        {"integer rounds halves to even", withLine(3, "X= 2.5 "), [] { EXPECT_EQ(settings.machineRings, 2); }},
        {"real delay", withLine(55, "DELAY ADJUST= 1.5 "), [] { EXPECT_FLOAT_EQ(settings.delayAdjust, 1.5f); }},
        {"quoted number with a blank", withLine(12, " 510  1020 \"555 1234\""),
         [] {
             EXPECT_EQ(settings.forwardSchedule.day[1].onTime, 510);
             EXPECT_EQ(settings.forwardSchedule.day[1].offTime, 1020);
             EXPECT_EQ(settings.forwardSchedule.day[1].number, "555 1234");
         }},
        {"comma separates items", withLine(28, "60,120"),
         [] {
             EXPECT_EQ(settings.abhSchedule.day[1].onTime, 60);
             EXPECT_EQ(settings.abhSchedule.day[1].offTime, 120);
         }},
        {"an item missing spills onto the next line",
         withLine(29, " 5  6 ").replace(withLine(29, " 5  6 ").find(" 0  0 \r\n 5"), 6, " 60 "),
         [] {
             EXPECT_EQ(settings.abhSchedule.day[1].onTime, 60);
             EXPECT_EQ(settings.abhSchedule.day[1].offTime, 5);  // taken from the next row
             EXPECT_EQ(settings.abhSchedule.day[2].onTime, 6);
             EXPECT_EQ(settings.abhSchedule.day[2].offTime, 0);
         }},
        {"lines after the 66th are never read", std::string(DEFAULT_FILE) + "garbage\r\nmore\r\n",
         [] { EXPECT_EQ(settings.fallback, 1); }},
        {"unquoted number ends at the line end", withLine(20, " 1  2 5551234"),
         [] { EXPECT_EQ(settings.notifySchedule.day[1].number, "5551234"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("T.CFG", c.file);
        setDefaultSettings();
        try {
            readConfigFile("T.CFG");
        } catch (const RuntimeError& e) {
            ADD_FAILURE() << "error " << e.number;
            continue;
        }
        c.check();
    }
}

TEST_F(ConfigFile, ShortFilesEndWithInputPastEnd) {
    const std::pair<const char*, std::string> cases[] = {
        {"cut after line 40", firstLines(40)},
        {"empty file", ""},
        {"Ctrl+Z ends the file", firstLines(50) + "\x1a" + std::string(DEFAULT_FILE).substr(firstLines(50).size())},
    };
    for (const auto& [what, file] : cases) {
        SCOPED_TRACE(what);
        writeFile("T.CFG", file);
        try {
            readConfigFile("T.CFG");
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, ERR_INPUT_PAST_END);
        }
    }
}

TEST_F(ConfigFile, NameIsFoundIgnoringCaseAndReplacedInPlace) {
    writeFile("my.cfg", withLine(1, "COMPORT= 3 "));
    readConfigFile("MY.CFG");
    EXPECT_EQ(settings.comPort, 3);
    settings.comPort = 2;
    writeConfigFile("MY.CFG");
    EXPECT_FALSE(exists("MY.CFG"));
    EXPECT_EQ(readFile("my.cfg"), withLine(1, "COMPORT= 2 "));
}

TEST_F(ConfigFile, FailedSaveLeavesTheOldFileIntact) {
    settings.comPort = 2;
    writeConfigFile("TOLVERN.CFG");
    std::string before = readFile("TOLVERN.CFG");
    settings.comPort = 4;
    sim->files().failWritesAfter(100, ERR_DISK_FULL);
    try {
        writeConfigFile("TOLVERN.CFG");
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, ERR_DISK_FULL);
    }
    sim->files().failWritesAfter(-1, 0);
    EXPECT_EQ(readFile("TOLVERN.CFG"), before);
    EXPECT_FALSE(exists("TOLVERN.CFG.$$$"));
}

}  // namespace

namespace {

class ConfigDeviceErrors : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        setDefaultSettings();
    }
};

TEST_F(ConfigDeviceErrors, PassingErrorsAreRetriedLastingOnesReported) {
    settings.comPort = 3;
    sim->files().failNextOperations(2, ERR_DEVICE_IO);
    writeConfigFile("TOLVERN.CFG");
    setDefaultSettings();
    sim->files().failNextOperations(3, ERR_DEVICE_IO);
    readConfigFile("TOLVERN.CFG");
    EXPECT_EQ(settings.comPort, 3);

    sim->files().failNextOperations(1000, ERR_DEVICE_IO);
    long long before = sim->now();
    try {
        readConfigFile("TOLVERN.CFG");
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, ERR_DEVICE_IO);
    }
    // A few tries within about half a second, then the error stands.
    EXPECT_LT(sim->now() - before, 1000000);
    sim->files().failNextOperations(0, 0);
}

}  // namespace
