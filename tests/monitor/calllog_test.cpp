#include "monitor/calllog.h"
#include "monitor/call_command.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>

#include "base/runtime_error.h"
#include "config/settings.h"
#include "monitor/call.h"
#include "monitor/monitor.h"
#include "platform/sim/sim_platform.h"
#include "shell/startup.h"
#include "tests/support/sim_fixture.h"

namespace {

// A timed call as the log and the call command receive it.
Call heard(int bursts, int cadence, bool answered = false) {
    Call call;
    call.burstCount = bursts;
    call.cadence = cadence;
    call.answered = answered;
    return call;
}

class CallLog : public SimTest {
protected:
    void SetUp() override {
        SimPlatform::Config c;
        c.start = {1993, 5, 7, 9, 5, 0};
        start(c);
        setDefaultSettings();
        monitorState = MonitorState{};
    }
    void TearDown() override {
        closeCallLog();
        SimTest::TearDown();
    }
    // A file with a last-write date, as the simulated platform keeps dates.
    void writeDated(const std::string& name, const std::string& bytes, int y, int m, int d) {
        writeFile(name, bytes);
        time_t when = static_cast<time_t>(daysFromCivil(y, m, d) * 86400 + 12 * 3600);
        utimbuf times{when, when};
        ::utime(path(name).c_str(), &times);
    }
};

TEST(ArchiveName, DatedName) {
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"CALLS.LOG", "10/05/1993", "CAL93O05.LOG"},   {"TOLVERN.LOG", " 5/07/1993", "TOL93507.LOG"},
        {"TOLVERN.LOG", "12/31/2050", "TOL50D31.LOG"}, {"AB", "11/09/2001", "AB01N09.LOG"},
        {"TOLVERN.LOG", " 1/01/2000", "TOL00101.LOG"},
    };
    for (auto [name, stamp, want] : cases) EXPECT_EQ(archiveName(name, stamp), want) << name << stamp;
}

TEST_F(CallLog, LineTexts) {
    struct Case {
        int logAll, logMachine, machineRings;
        bool abh;
        int bursts, cadence;
        const char* line;  // "" for no line
    };
    const Case cases[] = {
        {YES, NO, 4, false, 4, 1, "Incoming Call LL 4 rings on 05-07-1993 at 09:05"},
        {YES, NO, 4, false, 1, 2, "Incoming Call SS 1 rings on 05-07-1993 at 09:05"},
        {NO, YES, 4, false, 4, 3, "Answering Machine Call SL 4 rings on 05-07-1993 at 09:05"},
        {NO, YES, 4, false, 3, 1, ""},
        {NO, YES, 4, false, 5, 1, ""},
        {NO, YES, 4, true, 1, 2, "A-B-H Call SS on 05-07-1993 at 09:05"},
        {YES, NO, 4, true, 1, 2, "A-B-H Call SS on 05-07-1993 at 09:05"},
        {YES, NO, 4, true, 2, 2, "Incoming Call SS 2 rings on 05-07-1993 at 09:05"},
        {1, NO, 4, false, 2, 0, "Incoming Call  2 rings on 05-07-1993 at 09:05"},  // 1 counts as yes
    };
    for (const auto& c : cases) {
        settings.logAllCalls = c.logAll;
        settings.logMachineCalls = c.logMachine;
        settings.machineRings = c.machineRings;
        settings.logFileMode = 1;
        prepareCallLog();
        logCall(heard(c.bursts, c.cadence, c.abh));
        closeCallLog();
        std::string want = *c.line ? std::string(c.line) + "\r\n" : "";
        EXPECT_EQ(readFile("TOLVERN.LOG"), want) << c.line;
    }
}

TEST_F(CallLog, ResetSaveAndAdd) {
    settings.logAllCalls = YES;
    settings.logFileName = "CALLS.LOG";
    struct Case {
        int mode;
        bool archiveExists;
        const char* log;      // CALLS.LOG afterwards
        const char* archive;  // CAL93O05.LOG afterwards, nullptr for none
    };
    const Case cases[] = {
        {1, false, "", nullptr},
        {2, false, "", "old 1\r\nold 2\r\n"},
        {2, true, "", "older\r\nold 1\r\nold 2\r\n"},
        {3, false, "old 1\r\nold 2\r\n", nullptr},
    };
    for (const auto& c : cases) {
        std::remove(path("CAL93O05.LOG").c_str());
        writeDated("CALLS.LOG", "old 1\r\nold 2\r\n", 1993, 10, 5);
        if (c.archiveExists) writeFile("CAL93O05.LOG", "older\r\n");
        settings.logFileMode = c.mode;
        prepareCallLog();
        closeCallLog();
        EXPECT_EQ(readFile("CALLS.LOG"), c.log) << c.mode;
        EXPECT_EQ(exists("CAL93O05.LOG"), c.archive != nullptr) << c.mode;
        if (c.archive) {
            EXPECT_EQ(readFile("CAL93O05.LOG"), c.archive) << c.mode;
        }
    }
}

TEST_F(CallLog, AMergeIntoTheArchiveThatFailsLeavesArchiveAndLogAsTheyWere) {
    settings.logAllCalls = YES;
    settings.logFileName = "CALLS.LOG";
    settings.logFileMode = 2;
    std::string log;
    for (int i = 1; i <= 83; ++i) log += "Incoming Call LL " + std::to_string(i) + " rings on 10-05-1993 at 09:05\r\n";
    const std::string archive = "older\r\n";
    auto prepare = [&] {
        writeDated("CALLS.LOG", log, 1993, 10, 5);
        writeFile("CAL93O05.LOG", archive);
        ::chmod(path("CAL93O05.LOG").c_str(), 0640);
    };
    auto failsLeavingBoth = [&](const std::string& what, int error) {
        SCOPED_TRACE(what);
        try {
            prepareCallLog();
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, error);
        }
        closeCallLog();
        EXPECT_EQ(readFile("CALLS.LOG"), log);
        EXPECT_EQ(readFile("CAL93O05.LOG"), archive);
        struct stat st;
        EXPECT_EQ(::stat(path("CAL93O05.LOG").c_str(), &st) == 0 ? st.st_mode & 0777 : 0, 0640u);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"CAL93O05.LOG", "CALLS.LOG"}));
    };
    // A disk that fills at any point of the copy.
    for (long bytes : {0L, 5L, 8L, 1000L, static_cast<long>(archive.size() + log.size()) - 1}) {
        prepare();
        sim->files().failWritesAfter(bytes, ERR_DISK_FULL);
        failsLeavingBoth("full after " + std::to_string(bytes) + " bytes", ERR_DISK_FULL);
        sim->files().failWritesAfter(-1, 0);
    }
    // Any other step of the merge.
    for (FileStep step : {FileStep::COMMIT, FileStep::RENAME, FileStep::DIRECTORY_FLUSH}) {
        prepare();
        sim->files().failStep(step, 1, ERR_DISK_FULL);
        failsLeavingBoth("step " + std::to_string(static_cast<int>(step)), ERR_DISK_FULL);
        sim->files().failStep(step, 0, 0);
    }
    prepare();
    prepareCallLog();
    closeCallLog();
    EXPECT_EQ(readFile("CAL93O05.LOG"), archive + log);
    EXPECT_EQ(readFile("CALLS.LOG"), "");
}

TEST_F(CallLog, ResetWithNoLogCreatesAnEmptyOne) {
    settings.logAllCalls = YES;
    prepareCallLog();
    closeCallLog();
    EXPECT_TRUE(exists("TOLVERN.LOG"));
    EXPECT_EQ(readFile("TOLVERN.LOG"), "");
}

TEST_F(CallLog, ArchiveNameFoundInAnyCase) {
    settings.logAllCalls = YES;
    settings.logFileName = "CALLS.LOG";
    settings.logFileMode = 2;
    writeDated("calls.log", "old\r\n", 1993, 10, 5);
    writeFile("cal93o05.log", "older\r\n");
    prepareCallLog();
    closeCallLog();
    EXPECT_EQ(readFile("cal93o05.log"), "older\r\nold\r\n");
    EXPECT_FALSE(exists("calls.log"));
}

}  // namespace

namespace {

TEST_F(CallLog, LogAlreadyUnderItsArchiveNameStaysAsItIs) {
    settings.logAllCalls = YES;
    settings.logFileName = "tol00101.log";
    settings.logFileMode = 2;
    writeDated("TOL00101.LOG", "old\r\n", 2000, 1, 1);
    prepareCallLog();
    logCall(heard(2, 1));
    closeCallLog();
    EXPECT_EQ(readFile("TOL00101.LOG"), "old\r\nIncoming Call LL 2 rings on 05-07-1993 at 09:05\r\n");
}

TEST_F(CallLog, PassingDeviceErrorsAreRetried) {
    settings.logAllCalls = YES;
    settings.logFileName = "CALLS.LOG";
    settings.logFileMode = 2;
    writeDated("CALLS.LOG", "old\r\n", 1993, 10, 5);
    writeFile("CAL93O05.LOG", "older\r\n");
    sim->files().failNextOperations(2, ERR_DEVICE_IO);
    prepareCallLog();
    sim->files().failNextOperations(3, ERR_DEVICE_IO);
    logCall(heard(1, 2));
    closeCallLog();
    EXPECT_EQ(readFile("CAL93O05.LOG"), "older\r\nold\r\n");
    EXPECT_EQ(readFile("CALLS.LOG"), "Incoming Call SS 1 rings on 05-07-1993 at 09:05\r\n");
}

}  // namespace

namespace {

TEST_F(CallLog, ALogNamingTheConfigurationFileIsRefusedTouchingNeither) {
    startupOptions.configFileName = "TOLVERN.CFG";
    const std::string config = "COMPORT= 1 \r\n";
    const std::string archivedBefore = "older\r\n";
    ASSERT_EQ(::symlink("TOLVERN.CFG", path("LINK.LOG").c_str()), 0);
    ::mkdir(path("SUB").c_str(), 0755);
    struct Case {
        std::string logName;
        int mode;
    };
    const Case cases[] = {
        {"TOLVERN.CFG", 1},    {"TOLVERN.CFG", 2},   {"TOLVERN.CFG", 3},   {"tolvern.cfg", 1},
        {".\\TOLVERN.CFG", 1}, {"C:TOLVERN.CFG", 3}, {"\\TOLVERN.CFG", 1}, {"SUB\\..\\TOLVERN.CFG", 1},
        {"LINK.LOG", 1},       {"LINK.LOG", 2},      {"HARD.LOG", 1},      {"HARD.LOG", 2},
        {"HARD.LOG", 3},       {"SUB\\HARD.LOG", 3},
    };
    for (const auto& c : cases) {
        writeDated("TOLVERN.CFG", config, 1993, 10, 5);
        // Hard links of the configuration, beside it and in a directory below.
        for (const char* hard : {"HARD.LOG", "SUB/HARD.LOG"}) {
            std::remove(path(hard).c_str());
            ASSERT_EQ(::link(path("TOLVERN.CFG").c_str(), path(hard).c_str()), 0);
        }
        settings.logAllCalls = YES;
        settings.logFileName = c.logName;
        settings.logFileMode = c.mode;
        try {
            prepareCallLog();
            ADD_FAILURE() << c.logName << " " << c.mode << ": no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, ERR_PATH_FILE_ACCESS) << c.logName;
        }
        logCall(heard(2, 1));
        closeCallLog();
        EXPECT_EQ(readFile("TOLVERN.CFG"), config) << c.logName << " " << c.mode;
        EXPECT_FALSE(exists("TOL93O05.LOG")) << c.logName;
        EXPECT_FALSE(exists("LIN93O05.LOG")) << c.logName;
        EXPECT_FALSE(exists("HAR93O05.LOG")) << c.logName;
    }
    for (const char* hard : {"HARD.LOG", "SUB/HARD.LOG"}) std::remove(path(hard).c_str());
    // The configuration need not exist yet: a save would replace the log.
    std::remove(path("TOLVERN.CFG").c_str());
    settings.logFileName = "TOLVERN.CFG";
    settings.logFileMode = 1;
    EXPECT_THROW(prepareCallLog(), RuntimeError);
    EXPECT_FALSE(exists("TOLVERN.CFG"));
    // Another configuration named with /C: is kept the same way.
    startupOptions.configFileName = "OTHER.CFG";
    writeFile("OTHER.CFG", config);
    settings.logFileName = "other.cfg";
    EXPECT_THROW(prepareCallLog(), RuntimeError);
    EXPECT_EQ(readFile("OTHER.CFG"), config);
    startupOptions.configFileName = "TOLVERN.CFG";
}

TEST_F(CallLog, AnArchiveNamingTheConfigurationFileIsRefused) {
    startupOptions.configFileName = "CAL93O05.LOG";
    writeFile("CAL93O05.LOG", "COMPORT= 1 \r\n");
    writeDated("CALLS.LOG", "old\r\n", 1993, 10, 5);
    settings.logAllCalls = YES;
    settings.logFileName = "CALLS.LOG";
    settings.logFileMode = 2;
    EXPECT_THROW(prepareCallLog(), RuntimeError);
    EXPECT_EQ(readFile("CAL93O05.LOG"), "COMPORT= 1 \r\n");
    EXPECT_EQ(readFile("CALLS.LOG"), "old\r\n");
    startupOptions.configFileName = "TOLVERN.CFG";
}

// Every call goes to the call command once, whether or not it is logged,
// and its kind is the one its log line names when it has one.
TEST_F(CallLog, EveryCallGoesToTheCallCommand) {
    SimPlatform::Config c;
    c.start = {1993, 5, 7, 9, 5, 0};
    c.conf.callCommand = "notify-call";
    start(c);
    struct Case {
        int logAll, logMachine;
        bool abh;
        int bursts;
        const char* kind;
    };
    const Case cases[] = {
        {YES, NO, false, 4, "incoming"},  // the machine's count, but every call is logged as incoming
        {NO, YES, false, 4, "answering-machine"}, {NO, YES, false, 3, "incoming"},  // not logged
        {NO, NO, false, 4, "answering-machine"},  {NO, NO, false, 2, "incoming"},
        {NO, NO, true, 1, "answer-beep-hangup"},  {YES, NO, true, 1, "answer-beep-hangup"},
        {NO, YES, true, 2, "incoming"},  // answered calls have one burst
    };
    settings.machineRings = 4;
    for (const auto& k : cases) {
        settings.logAllCalls = k.logAll;
        settings.logMachineCalls = k.logMachine;
        size_t before = transcriptText().size();
        announceCall(heard(k.bursts, 2, k.abh));
        // After the time stamp, "09:05:00.nnn ".
        EXPECT_EQ(transcriptText().substr(before + 13),
                  "RUN \"notify-call\" KORVEL_CALL_KIND=\"" + std::string(k.kind) +
                      "\" KORVEL_CALL_CADENCE=\"SS\" KORVEL_CALL_RINGS=\"" + std::to_string(k.bursts) +
                      "\" KORVEL_CALL_TIME=\"1993-05-07T09:05:00\"\n")
            << k.kind << " " << k.bursts;
    }
}

TEST(CallVariables, NamesAndValues) {
    EXPECT_EQ(dos::callVariables(callReport(CallKind::ANSWERING_MACHINE, 3, 4, "2026-12-22T09:30:05")),
              (dos::CallVariables{{"KORVEL_CALL_KIND", "answering-machine"},
                                  {"KORVEL_CALL_CADENCE", "SL"},
                                  {"KORVEL_CALL_RINGS", "4"},
                                  {"KORVEL_CALL_TIME", "2026-12-22T09:30:05"}}));
    EXPECT_EQ(dos::callVariables(callReport(CallKind::INCOMING, 0, 1, ""))[1].second, "");  // no cadence told
    // With caller ID on, its three variables follow, each empty when the
    // call brought none; with it off there are none.
    dos::CallReport withCaller = callReport(CallKind::INCOMING, 1, 2, "2026-12-22T09:30:05");
    withCaller.number = "5551234";
    withCaller.privacy = "private";
    EXPECT_EQ(dos::callVariables(withCaller).size(), 4u);
    withCaller.callerIdOn = true;
    dos::CallVariables variables = dos::callVariables(withCaller);
    ASSERT_EQ(variables.size(), 7u);
    EXPECT_EQ(variables[4], (std::pair<std::string, std::string>{"KORVEL_CALL_NUMBER", "5551234"}));
    EXPECT_EQ(variables[5], (std::pair<std::string, std::string>{"KORVEL_CALL_NAME", ""}));
    EXPECT_EQ(variables[6], (std::pair<std::string, std::string>{"KORVEL_CALL_PRIVACY", "private"}));
}

}  // namespace
