#include "shell/startup.h"

#include <gtest/gtest.h>

#include "shell/errors.h"

namespace {

std::vector<std::string> words() { return {startupOptions.tailWords.begin() + 1, startupOptions.tailWords.end()}; }

TEST(SplitTailWords, Examples) {
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"", {}},
        {"/G:M /S:12", {"/G:M", "/S:12"}},
        {"/S:1/G:M", {"/S:1"}},
        {"/G:M  /S:1", {"/G:M", " ", "S:1"}},
        {"/C:MY-CFG.CFG /S:1", {"/C:MY", "CFG.CFG"}},
        {"   /INTRO   ", {"/INTRO"}},
        {"ABC", {"ABC"}},
    };
    for (const auto& [tail, want] : cases) {
        startupOptions = StartupOptions{};
        splitTailWords(tail);
        EXPECT_EQ(words(), want) << '"' << tail << '"';
        EXPECT_EQ(startupOptions.tailWordCount, static_cast<int>(want.size())) << tail;
    }
}

struct SwitchCase {
    const char* tail;
    std::vector<std::pair<int, int>> switchAbort;  // (rings, cadence)
    std::vector<bool> autoAbort;                   // any, LL, SS, SL
    const char* configFile;
    bool direct;
    bool threeWay;
    int threeWayMinutes;
    bool wakeAlarm;
};

TEST(CommandTail, Switches) {
    const std::vector<bool> none = {false, false, false, false};
    const SwitchCase cases[] = {
        {"", {}, none, "TOLVERN.CFG", false, false, 0, false},
        {"/S:12", {{1, 1}, {2, 1}}, none, "TOLVERN.CFG", false, false, 0, false},
        {"/S:123456", {{1, 1}, {2, 1}, {3, 1}}, none, "TOLVERN.CFG", false, false, 0, false},
        {"/S:456", {{1, 2}, {2, 2}, {3, 2}}, none, "TOLVERN.CFG", false, false, 0, false},
        {"/S:22", {{2, 1}, {2, 1}}, none, "TOLVERN.CFG", false, false, 0, false},
        {"/S:7", {}, none, "TOLVERN.CFG", false, false, 0, false},
        {"/S:", {}, none, "TOLVERN.CFG", false, false, 0, false},
        {"/AA:SLLL", {}, {true, true, false, true}, "TOLVERN.CFG", false, false, 0, false},
        {"/AA:LLX", {}, {true, true, false, false}, "TOLVERN.CFG", false, false, 0, false},
        {"/AA:L", {}, none, "TOLVERN.CFG", false, false, 0, false},
        {"/AA:SSSSSSSL", {}, {true, false, true, false}, "TOLVERN.CFG", false, false, 0, false},
        {"/C:MY.CFG /G:M", {}, none, "MY.CFG", true, false, 0, false},
        {"/G:M /C:", {}, none, "TOLVERN.CFG", true, false, 0, false},
        {"/G:M  /S:1", {}, none, "TOLVERN.CFG", true, false, 0, false},
        {"/C:MY-CFG.CFG /S:1", {}, none, "MY-CFG.CFG", false, false, 0, false},
        {"/S:1/G:M", {{1, 1}}, none, "TOLVERN.CFG", true, false, 0, false},
        {"/R:2SS1LL", {{2, 2}, {1, 1}}, none, "TOLVERN.CFG", false, false, 0, false},
        {"/R:2SS4LL3SL0SS1XX", {{2, 2}, {3, 3}}, none, "TOLVERN.CFG", false, false, 0, false},
        {"/R:1SL /S:4", {{1, 2}}, none, "TOLVERN.CFG", false, false, 0, false},  // /S: replaces
        {"/3W:5", {}, none, "TOLVERN.CFG", false, true, 5, false},
        {"/3W:0", {}, none, "TOLVERN.CFG", false, true, 1, false},
        {"/3W:X", {}, none, "TOLVERN.CFG", false, true, 1, false},
        {"/3W:15", {}, none, "TOLVERN.CFG", false, true, 9, false},
        {"/3W:2.5", {}, none, "TOLVERN.CFG", false, true, 2, false},
        {"/BEEP /G:M", {}, none, "TOLVERN.CFG", true, false, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        startupOptions = StartupOptions{};
        parseCommandTail(c.tail);
        const auto& table = startupOptions.switchAbortTable;
        ASSERT_EQ(startupOptions.switchAbortCount, static_cast<int>(c.switchAbort.size()));
        for (size_t i = 0; i < c.switchAbort.size(); ++i) {
            EXPECT_EQ(table[i].rings, c.switchAbort[i].first) << i;
            EXPECT_EQ(table[i].cadence, c.switchAbort[i].second) << i;
        }
        for (int i = 0; i < 4; ++i) EXPECT_EQ(startupOptions.autoAbortSet[i], c.autoAbort[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(startupOptions.configFileName, c.configFile);
        EXPECT_EQ(startupOptions.directMonitoring, c.direct);
        EXPECT_EQ(startupOptions.threeWayMode, c.threeWay);
        EXPECT_EQ(startupOptions.threeWayMinutes, c.threeWayMinutes);
        EXPECT_EQ(startupOptions.localWakeAlarm, c.wakeAlarm);
    }
}

TEST(CommandTail, HelpAnywhere) {
    const std::pair<const char*, bool> cases[] = {{"/HELP", true},     {"/?", true},    {"?", true},
                                                  {"/C:A?.CFG", true}, {"/HEL", false}, {"/G:M", false}};
    for (auto [tail, help] : cases) EXPECT_EQ(helpRequested(tail), help) << tail;
}

TEST(Help, FourteenLinesWithVersion) {
    auto lines = helpLines();
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[0], "KORVEL (Ringwarden) v1.01");
    EXPECT_EQ(lines[7], "/S:n[nn] - sets ring Switch abort on 1, 2, and/or 3 normal rings ");
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("/R:"), std::string::npos);
        EXPECT_EQ(line.find("/3W"), std::string::npos);
        EXPECT_EQ(line.find("/BEEP"), std::string::npos);
    }
}

TEST(ErrorReport, PrintZoneAndNumbers) {
    const std::tuple<int, uint32_t, const char*> cases[] = {
        // "Error #", the number with its sign blank and trailing blank, blanks to column 15
        {53, 777, "Error # 53     at Compiler Address  777 "},
        {62, 1234567, "Error # 62     at Compiler Address  1234567 "},
        {5, 1, "Error # 5      at Compiler Address  1 "},
        {12345, 0, "Error # 12345  at Compiler Address  0 "},
    };
    for (auto [number, location, text] : cases) EXPECT_EQ(errorReportLine(number, location), text) << number;
}

}  // namespace
