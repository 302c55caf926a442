#include "shell/linux_options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "shell/startup.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> splitNames(const std::string& names) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t at; (at = names.find(", ", from)) != std::string::npos; from = at + 2)
        out.push_back(names.substr(from, at - from));
    out.push_back(names.substr(from));
    return out;
}

// The switches and options of --help: the first column of its lines that begin with one.
std::vector<std::string> usageSwitches() {
    std::vector<std::string> out;
    for (const std::string& line : lines(usageText())) {
        if (line.rfind("  /", 0) != 0 && line.rfind("  ?", 0) != 0 && line.rfind("  -", 0) != 0) continue;
        std::string names = line.substr(2, line.find("  ", 2) - 2);
        for (const std::string& name : splitNames(names)) out.push_back(name);
    }
    return out;
}

// The terms of the SWITCHES and OPTIONS sections of korvel(1): their lines that begin with "*".
std::vector<std::string> manPageSwitches() {
    std::ifstream page(std::string(KORVEL_SOURCE_DIR) + "/docs/man/korvel.1.scd");
    EXPECT_TRUE(page.good()) << "docs/man/korvel.1.scd";
    std::vector<std::string> out;
    bool listing = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind("# ", 0) == 0) listing = line == "# SWITCHES" || line == "# OPTIONS";
        if (!listing || line.empty() || line[0] != '*') continue;
        line.erase(std::remove(line.begin(), line.end(), '*'), line.end());
        line.erase(std::remove(line.begin(), line.end(), '_'), line.end());
        for (const std::string& name : splitNames(line)) out.push_back(name);
    }
    return out;
}

// A switch's keyword: up to its colon, where it takes a value.
std::string keyword(const std::string& name) {
    size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(0, colon + 1);
}

// The switches that the help screen names at the start of its lines.
std::set<std::string> helpScreenKeywords() {
    std::set<std::string> out;
    for (const std::string& line : helpLines()) {
        if (line.empty() || (line[0] != '/' && line[0] != '?')) continue;
        std::string names = line.substr(0, line.find(" - "));
        for (size_t at; (at = names.find(" or ")) != std::string::npos;) names.replace(at, 4, ", ");
        for (const std::string& name : splitNames(names)) out.insert(keyword(name));
    }
    return out;
}

TEST(LinuxOptions, OnlyTheExactWordsAreOptions) {
    for (const char* word : {"--help", "-h", "--version"}) EXPECT_TRUE(isLinuxOption(word)) << word;
    for (const char* word : {"", "-H", "--HELP", "--Version", "--help=1", "/HELP", "--", "help", "--headless"})
        EXPECT_FALSE(isLinuxOption(word)) << word;
    EXPECT_EQ(linuxOptionText("--help"), usageText());
    EXPECT_EQ(linuxOptionText("-h"), usageText());
    EXPECT_EQ(linuxOptionText("--version"), versionBanner());
}

TEST(LinuxOptions, TheArgumentsGiveTheTailTheOptionsAndTheMistakes) {
    struct Case {
        std::vector<std::string> arguments;
        std::string tail, linuxOption, problem;
        bool headless;
    };
    for (const Case& c : std::vector<Case>{
             {{}, "", "", "", false},
             {{"/G:M", "/C:MY-CFG.CFG", "?"}, "/G:M /C:MY-CFG.CFG ?", "", "", false},
             {{"--headless"}, "/G:M", "", "", true},
             {{"/s:1", "--headless", "/g:m"}, "/s:1 /g:m", "", "", true},
             {{"/G:M", "-h"}, "/G:M", "-h", "", false},
             {{"--verison", "--help"}, "", "--help", "unknown option \"--verison\"", false},
             {{"/G:M", "--ports", "-x"}, "/G:M", "", "\"--ports\" is taken only as the first argument", false},
         }) {
        ProgramArguments read = readProgramArguments(c.arguments);
        std::string shown = c.tail + " | " + c.problem;
        EXPECT_EQ(read.tail, c.tail) << shown;
        EXPECT_EQ(read.linuxOption, c.linuxOption) << shown;
        EXPECT_EQ(read.problem, c.problem) << shown;
        EXPECT_EQ(read.headless, c.headless) << shown;
    }
}

TEST(LinuxOptions, TheVersionIsTheRelease) {
    std::ifstream licence(std::string(KORVEL_SOURCE_DIR) + "/LICENSE");
    std::string line, copyright;
    while (std::getline(licence, line))
        if (line.rfind("Copyright ", 0) == 0) copyright = line;
    EXPECT_EQ(versionBanner(), versionBanner("korvel"));
    for (const std::string program : {"korvel", "korvel-sim"}) {
        std::vector<std::string> banner = lines(versionBanner(program));
        ASSERT_GE(banner.size(), 2u) << program;
        EXPECT_EQ(banner[0], program + " (Ringwarden) " + versionText());
        EXPECT_EQ(banner[1], copyright) << program;
    }
}

TEST(LinuxOptions, TheUsageFitsATerminalAndNamesTheManualPages) {
    for (const std::string& line : lines(usageText())) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(usageText().rfind("Usage: korvel [--headless] [SWITCH]...\n", 0), 0u);
    for (const char* text :
         {"korvel(1)", "korvel-sim(1)", "tolvern.cfg(5)", "korvel.conf(5)", "KORVEL_COM1", "TOLVERN.CFG"})
        EXPECT_NE(usageText().find(text), std::string::npos) << text;
}

TEST(LinuxOptions, TheManualPageListsTheSwitchesOfTheUsage) {
    std::vector<std::string> usage = usageSwitches();
    EXPECT_EQ(usage.size(), 24u);
    EXPECT_EQ(manPageSwitches(), usage);
}

// The help screen leaves out three switches on purpose; the usage lists every one.
TEST(LinuxOptions, TheUsageListsTheHelpScreensSwitchesAndTheUnlistedOnes) {
    std::set<std::string> usage;
    for (const std::string& name : usageSwitches())
        if (name[0] != '-') usage.insert(keyword(name));
    std::set<std::string> expected = helpScreenKeywords();
    EXPECT_EQ(expected.size(), 8u);
    expected.insert({CADENCE_COUNT_SWITCH, THREE_WAY_SWITCH, WAKE_ALARM_SWITCH});
    EXPECT_EQ(usage, expected);
}

}  // namespace
