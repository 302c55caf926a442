// Whole-program scenarios: each tests/scenarios/NAME.scn runs in the
// simulator and its transcript must equal NAME.expected. To regenerate the
// expected transcripts after a deliberate change, run the tests with
// KORVEL_REGENERATE=1 and read every changed line before committing it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/backend.h"
#include "scenario/runner.h"
#include "screening/list_files.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> scenarioNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(KORVEL_SOURCE_DIR) / "tests" / "scenarios"))
        if (e.path().extension() == ".scn") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ScenarioFiles : public ::testing::TestWithParam<std::string> {};

TEST_P(ScenarioFiles, TranscriptMatches) {
    fs::path base = fs::path(KORVEL_SOURCE_DIR) / "tests" / "scenarios" / GetParam();
    Scenario scenario = loadScenario(base.string() + ".scn");
    std::string dir = scratchDirectory("scenario." + GetParam());
    std::ostringstream out;
    runScenario(scenario, dir, out);
    std::string transcript = out.str();
    // The working directory differs from machine to machine.
    std::string quoted = "dir \"" + dir + "\"";
    if (auto at = transcript.find(quoted); at != std::string::npos) transcript.replace(at, quoted.size(), "dir \".\"");

    // An error's location number is made from its source line, so it moves
    // with every edit above it; the report's form is checked elsewhere.
    transcript = std::regex_replace(transcript, std::regex("at Compiler Address  [0-9]+ "), "at Compiler Address  N ");

    fs::path expected = base.string() + ".expected";
    if (std::getenv("KORVEL_REGENERATE")) {
        std::ofstream(expected, std::ios::binary) << transcript;
        GTEST_SKIP() << "regenerated " << expected;
    }
    ASSERT_TRUE(fs::exists(expected)) << "no " << expected << "; run with KORVEL_REGENERATE=1";
    EXPECT_EQ(transcript, readAll(expected));
}

INSTANTIATE_TEST_SUITE_P(All, ScenarioFiles, ::testing::ValuesIn(scenarioNames()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

TEST(ScenarioParser, ErrorsNameTheLine) {
    const std::pair<const char*, int> cases[] = {
        {"start 2000-13-01 09:00:00\n", 1},
        {"# fine\nwobble\n", 2},
        {"at 25:00:00 key A\n", 1},
        {"at +1 key NoSuchKey\n", 1},
        {"at +1 click 30 1\n", 1},
        {"file X.CFG\nline\n", 2},
        {"at +1 call NOPE 2\n", 1},
        {"modem COM5\n", 1},
        {"cadence US 2\n", 1},
        {"at +1 dialtone maybe\n", 1},
        {"on-call\n", 1},
        {"# a program, not a shell line\non-call notify --all\n", 2},
        {"on-call \"my notify\"\n", 1},
        {"settings\n[line]\ncaller-id = 1\nend\n", 3},
        // Nobody would see a warning in a simulated run: an unknown key is an error.
        {"# the line's words\nsettings\n[line]\n\ncaller-idd = true\nend\n", 5},
        {"settings\n[line\nend\n", 2},
        {"settings extra\nend\n", 1},
        {"settings\n[line]\n", 2},
    };
    for (auto [text, line] : cases) {
        try {
            parseScenario(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ScenarioError& e) {
            EXPECT_EQ(e.line, line) << text << " -> " << e.what();
        }
    }
}

TEST(ScenarioParser, OnCallNamesTheMachinesCallCommand) {
    EXPECT_EQ(parseScenario("").conf.callCommand, "");
    EXPECT_EQ(parseScenario("on-call /usr/local/bin/notify-call\n").conf.callCommand, "/usr/local/bin/notify-call");
}

TEST(ScenarioParser, ASettingsBlockIsTheMachinesKorvelConf) {
    Scenario sc = parseScenario(
        "on-call notify-call\n"
        "settings\n"
        "[line]\n"
        "ring-source = \"words\"\n"
        "caller-id = true\n"
        "[mqtt]\n"
        "host = \"broker\"\n"
        "end\n");
    EXPECT_EQ(sc.conf.machine.line.ringSource, dos::RingSource::WORDS);
    EXPECT_TRUE(sc.conf.machine.line.callerId);
    EXPECT_EQ(sc.conf.mqtt.host, "broker");
    EXPECT_EQ(sc.conf.callCommand, "notify-call");
    // The environment has no part in a simulated run.
    ScopedEnv env;
    env.set("KORVEL_ON_CALL", "from-the-environment");
    EXPECT_EQ(parseScenario("settings\nend\n").conf.callCommand, "");
}

// The lists a scenario's settings name are files of its disk, written by
// its file blocks and read through the file services as the real program
// reads its own.
TEST(ScenarioParser, TheScreeningListsAreFilesOfTheDisk) {
    Scenario sc = parseScenario(
        "settings\n"
        "[screening]\n"
        "mode = \"block-listed\"\n"
        "country = \"1\"\n"
        "allow-list = \"lists/friends.txt\"\n"
        "end\n"
        "file blocked.txt lf\n"
        "+1 555 010 0199 car warranty\n"
        "end\n"
        "file lists/friends.txt\n"
        "(555) 010-0142 Aunt May\n"
        "end\n"
        "until +0.001\n");
    const dos::ScreeningSettings& settings = sc.conf.machine.screening;
    EXPECT_EQ(settings.mode, dos::ScreeningMode::BLOCK_LISTED);
    EXPECT_EQ(settings.blockList, "blocked.txt");
    EXPECT_FALSE(settings.blockListNamed);
    EXPECT_TRUE(settings.allowListNamed);
    std::vector<std::string> said;
    ScreeningLists lists;
    std::ostringstream out;
    runScenario(sc, scratchDirectory("ScenarioScreeningLists"), out, [&](SimPlatform& sim) {
        installPlatform(&sim);
        lists = screeningListsFor(dos::machineSettings().screening);
        said = refreshScreeningLists(lists);
        installPlatform(nullptr);
    });
    EXPECT_EQ(said, std::vector<std::string>{});
    ASSERT_EQ(lists.block.list.entries.size(), 1u);
    EXPECT_EQ(lists.block.list.entries[0].key, "5550100199");
    ASSERT_EQ(lists.allow.list.entries.size(), 1u);
    EXPECT_EQ(lists.allow.list.entries[0].text, "Aunt May");
}

TEST(ScenarioParser, TimesCountFromThePreviousAt) {
    Scenario sc = parseScenario(
        "start 2000-01-03 23:00:00\n"
        "at 23:30:00 screen\n"
        "at +1.5 screen\n"
        "at 00:10:00 screen\n"  // the next day
        "at 00:10:00 screen\n"  // the same moment again
        "until +60\n");
    ASSERT_EQ(sc.events.size(), 4u);
    EXPECT_EQ(sc.events[0].at, 1800LL * 1000000);
    EXPECT_EQ(sc.events[1].at, 1801500000LL);
    EXPECT_EQ(sc.events[2].at, 4200LL * 1000000);
    EXPECT_EQ(sc.events[3].at, 4200LL * 1000000);
    EXPECT_EQ(sc.until, 4260LL * 1000000);
}

}  // namespace
