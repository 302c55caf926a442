// The dry run of a configuration over a week: what it reports, and that it
// never writes the configuration given or its call log.
#include "scenario/week.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/scoped_env.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/transcript_text.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The configuration copied into a scratch folder with a call log beside it,
// and the dry run's own scratch folders kept under a scratch TMPDIR.
class WeekTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = scratchDirectory(std::string("week.") + info->name());
        tmp = dir + "/tmp";
        fs::create_directories(tmp);
        env.set("TMPDIR", tmp);
    }
    std::string config(const std::string& name, const std::string& logName = "") {
        std::string text = readAll(fs::path(KORVEL_SOURCE_DIR) / "tests/scenario/week" / name);
        if (!logName.empty()) {
            size_t at = text.find("LOG FILE NAME$=");
            size_t end = text.find('\r', at);
            text.replace(at, end - at, "LOG FILE NAME$=" + logName);
        }
        std::ofstream(dir + "/" + name, std::ios::binary) << text;
        return dir + "/" + name;
    }
    // The report without its first line, which names the configuration's path.
    std::string week(const std::string& path, const char* from) {
        SimDateTime start;
        EXPECT_TRUE(parseWeekStart(from, start));
        std::ostringstream out, err;
        EXPECT_EQ(runWeek(path, start, out, err), 0) << err.str();
        std::string text = out.str();
        EXPECT_EQ(text.rfind("Dry run of " + path + ": seven days of monitoring from ", 0), 0u) << text;
        return text.substr(text.find('\n') + 1);
    }

    std::string dir, tmp;
    ScopedEnv env;
};

TEST_F(WeekTest, ReportsEveryActionDayByDay) {
    struct Case {
        const char* config;
        const char* from;
        const char* report;
    } cases[] = {
        // Forwarding on weekdays, a wake-up on Saturday, answer-beep-hangup
        // on Tuesday night, notify on Wednesday morning. A day left at 0:00
        // to 0:00 is a window of the one minute 0:00, which the first pass
        // of the next day still tests (the day changes at the end of that
        // pass): Sunday begins with Saturday's forwarding, which has no number.
        {"weekdays.cfg", "2000-01-03", R"(
            Monday 2000-01-03
              00:00  answer-beep-hangup window opens
              00:01  answer-beep-hangup window closes
              08:00  forwarding on: calls go to 5550100
              17:01  forwarding off
            Tuesday 2000-01-04
              00:00  answer-beep-hangup window opens
              00:01  answer-beep-hangup window closes
              08:00  forwarding on: calls go to 5550100
              17:01  forwarding off
              22:00  answer-beep-hangup window opens
              23:31  answer-beep-hangup window closes
            Wednesday 2000-01-05
              08:00  forwarding on: calls go to 5550100
              09:00  notify window opens (a call on the answering machine would be notified)
              12:01  notify window closes
              17:01  forwarding off
            Thursday 2000-01-06
              00:00  answer-beep-hangup window opens
              00:01  answer-beep-hangup window closes
              08:00  forwarding on: calls go to 5550100
              17:01  forwarding off
            Friday 2000-01-07
              00:00  answer-beep-hangup window opens
              00:01  answer-beep-hangup window closes
              08:00  forwarding on: calls go to 5550100
              17:01  forwarding off
            Saturday 2000-01-08
              00:00  answer-beep-hangup window opens
              00:01  answer-beep-hangup window closes
              07:30  wake-up call to 555-0199
            Sunday 2000-01-09
              00:00  answer-beep-hangup window opens
              00:01  answer-beep-hangup window closes
        )"},
        // With the configuration abort on, every day has an abort time: the
        // program ends on the first day at that time, and the report stops there.
        {"abort-sunday.cfg", "2000-01-03", R"(
            Monday 2000-01-03
              00:00  answer-beep-hangup window opens
              00:01  answer-beep-hangup window closes
              08:00  forwarding on: calls go to 5550100
              17:01  forwarding off
              23:59  the program ends with exit code 255 (the abort time of the day)
        )"},
        {"abort-sunday.cfg", "2000-01-09", R"(
            Sunday 2000-01-09
              00:00  answer-beep-hangup window opens
              00:01  answer-beep-hangup window closes
              12:00  the program ends with exit code 255 (the abort time of the day)
        )"},
    };
    for (const auto& c : cases) {
        std::string report = week(config(c.config), c.from);
        EXPECT_EQ(transcriptLines(report.c_str()), transcriptLines(c.report)) << c.config << " from " << c.from;
    }
}

TEST_F(WeekTest, EachDayUnderItsHeadingAfterABlankLine) {
    EXPECT_EQ(week(config("abort-sunday.cfg"), "2000-01-09"),
              "\n"
              "Sunday 2000-01-09\n"
              "  00:00  answer-beep-hangup window opens\n"
              "  00:01  answer-beep-hangup window closes\n"
              "  12:00  the program ends with exit code 255 (the abort time of the day)\n");
}

TEST_F(WeekTest, NeverWritesTheConfigurationOrItsLog) {
    // The log beside the configuration, and one named with its whole path:
    // a Reset log would be deleted if the dry run reached either.
    for (const std::string& logName : {std::string("CALLS.LOG"), dir + "/ABSOLUTE.LOG"}) {
        std::string log = logName == "CALLS.LOG" ? dir + "/CALLS.LOG" : logName;
        std::ofstream(log, std::ios::binary) << "Incoming Call LL 2 rings on 01-02-2000 at 10:00\r\n";
        std::string path = config("abort-sunday.cfg", logName);
        std::string configBefore = readAll(path), logBefore = readAll(log);
        auto configTime = fs::last_write_time(path), logTime = fs::last_write_time(log);
        week(path, "2000-01-03");
        EXPECT_EQ(readAll(path), configBefore) << logName;
        EXPECT_EQ(readAll(log), logBefore) << logName;
        EXPECT_EQ(fs::last_write_time(path), configTime) << logName;
        EXPECT_EQ(fs::last_write_time(log), logTime) << logName;
        EXPECT_TRUE(fs::is_empty(tmp)) << "the dry run's scratch directory is left behind";
    }
}

TEST_F(WeekTest, AConfigurationThatCannotBeReadIsSaid) {
    SimDateTime start;
    ASSERT_TRUE(parseWeekStart("2000-01-03", start));
    for (const std::string& path : {dir + "/NONE.CFG", dir}) {
        std::ostringstream out, err;
        EXPECT_EQ(runWeek(path, start, out, err), 2) << path;
        EXPECT_EQ(out.str(), "") << path;
        EXPECT_EQ(err.str(), "korvel-sim: cannot read the configuration " + path + "\n");
    }
}

TEST_F(WeekTest, OnlyARegularFileIsReadAsTheConfiguration) {
    SimDateTime start;
    ASSERT_TRUE(parseWeekStart("2000-01-03", start));
    // A FIFO nobody writes to would never end; a device, read to its end,
    // may never end either (a node like /dev/zero), or give nothing.
    ASSERT_EQ(::mkfifo((dir + "/FIFO.CFG").c_str(), 0644), 0);
    std::vector<std::string> paths = {dir + "/FIFO.CFG"};
    if (::mknod((dir + "/NULL.CFG").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) paths.push_back(dir + "/NULL.CFG");
    ASSERT_EQ(::symlink("FIFO.CFG", (dir + "/LINK.CFG").c_str()), 0);
    paths.push_back(dir + "/LINK.CFG");
    for (const auto& path : paths) {
        std::ostringstream out, err;
        EXPECT_EQ(runWeek(path, start, out, err), 2) << path;
        EXPECT_EQ(out.str(), "") << path;
        EXPECT_EQ(err.str(), "korvel-sim: the configuration " + path + " is not a regular file\n");
        EXPECT_TRUE(fs::is_empty(tmp)) << "the dry run's scratch directory is left behind";
    }
}

TEST(WeekStart, OnlyRealDates) {
    const std::pair<const char*, bool> cases[] = {
        {"2000-01-03", true}, {"2000-02-29", true},   {"1999-02-29", false}, {"2000-13-01", false},
        {"2000-1-3", false},  {"2000-01-03x", false}, {"", false},           {"today", false},
    };
    for (auto [text, ok] : cases) {
        SimDateTime day;
        EXPECT_EQ(parseWeekStart(text, day), ok) << text;
    }
}

}  // namespace
