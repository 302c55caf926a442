#include "shell/lists_option.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/sim_fixture.h"

namespace {

TEST(ListsOption, TheWordsEachOptionTakes) {
    struct Case {
        std::string option;
        std::vector<std::string> words;
        std::string number, text, error;
    };
    for (const Case& c : std::vector<Case>{
             {"--block", {"+1 555 123 4567"}, "+1 555 123 4567", "", ""},
             {"--block", {"5551234", "car", "warranty"}, "5551234", "car warranty", ""},
             {"--allow", {"5551234", "Aunt May"}, "5551234", "Aunt May", ""},
             {"--unlist", {"1900*"}, "1900*", "", ""},
             {"--lists", {}, "", "", ""},
             {"--block", {}, "", "", "--block wants a NUMBER [REASON]"},
             {"--allow", {}, "", "", "--allow wants a NUMBER [NAME]"},
             {"--unlist", {}, "", "", "--unlist wants a NUMBER"},
             {"--unlist", {"555", "1234"}, "", "", "--unlist takes one NUMBER (in quotes when it has blanks)"},
             {"--lists", {"blocked.txt"}, "", "", "--lists takes only --format text or --format json"},
             {"--lists", {"--format", "csv"}, "", "", "--lists takes only --format text or --format json"},
             {"--lists", {"--format", "json"}, "", "", ""},
             {"--block", {"last"}, "", "", "\"last\" is not a number to list"},
             {"--block", {"(555) 123-4567"}, "", "", "\"(555) 123-4567\" is not a number to list"},
             {"--allow", {"555\x1b[2J"}, "", "", "\"555?[2J\" is not a number to list"},
         }) {
        ListsCommand command;
        std::string error;
        bool read = parseListsWords(c.option, c.words, command, error);
        EXPECT_EQ(read, c.error.empty()) << c.option << " " << c.error;
        if (!c.error.empty()) {
            EXPECT_EQ(error.substr(0, c.error.size()), c.error);
            continue;
        }
        EXPECT_EQ(command.option, c.option);
        EXPECT_EQ(command.number, c.number);
        EXPECT_EQ(command.text, c.text);
    }
    for (const char* option : {"--block", "--allow", "--unlist", "--lists"}) EXPECT_TRUE(isListsOption(option));
    for (const char* option : {"--list", "--BLOCK", "-b", "--blocks", ""}) EXPECT_FALSE(isListsOption(option));
}

class ListsCommands : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        SimPlatform::Config config;
        config.start = SimDateTime{2027, 1, 3, 8, 0, 0};
        config.conf.machine.screening.mode = dos::ScreeningMode::BLOCK_LISTED;
        config.conf.machine.screening.country = "1";
        config.conf.machine.screening.allowList = "friends.txt";
        config.conf.machine.screening.allowListNamed = true;
        start(config);
    }
    ListsOutcome run(const std::string& option, const std::vector<std::string>& words) {
        ListsCommand command;
        std::string error;
        EXPECT_TRUE(parseListsWords(option, words, command, error)) << error;
        return runListsCommand(command);
    }
};

using Lines = std::vector<std::string>;

TEST_F(ListsCommands, TheListsArePrintedAsReadWithEachWarning) {
    ListsOutcome shown = run("--lists", {});
    EXPECT_EQ(shown.out, (Lines{"screening: mode \"block-listed\", country \"1\"",
                                "block list blocked.txt: not there, so no caller is on it",
                                "allow list friends.txt: not there, so no caller is on it"}));
    EXPECT_EQ(shown.code, 0);
    writeFile("blocked.txt",
              "# spam\n+1 (555) 123-4567 car warranty\n1900*\n\"SPAM\"\nprivate\nno-caller-id\nhello\n"
              "5550000 \xe2\x80\x93 \xff odd\n");
    std::filesystem::create_directory(path("friends.txt"));
    shown = run("--lists", {});
    EXPECT_EQ(shown.out,
              (Lines{"screening: mode \"block-listed\", country \"1\"", "block list blocked.txt: 6 entries",
                     "  line 2: +1 (555) 123-4567  (the number 5551234567)  car warranty",
                     "  line 3: 1900*  (the numbers beginning 900)", "  line 4: \"SPAM\"  (a name holding \"spam\")",
                     "  line 5: private  (a number withheld as private)",
                     "  line 6: no-caller-id  (a call with no caller ID)",
                     "  line 8: 5550000  (the number 5550000)  \xe2\x80\x93 ? odd",
                     "  warning: blocked.txt:7: \"hello\" is none of a number, a prefix ending in \"*\", a name in "
                     "double quotes, private, out-of-area, anonymous and no-caller-id; the line is left out",
                     "allow list friends.txt: cannot be read",
                     "  the allow list friends.txt cannot be read (it is a directory): no caller is on it"}));
    EXPECT_EQ(shown.code, 1);
}

// What a program reads: every entry with the text it came with, quotes,
// backslashes and all, and whether --unlist can take it off.
TEST_F(ListsCommands, TheListsAsJson) {
    writeFile("blocked.txt", "555-0142 the \"best\" <offer> \\ now\n\"SPAM\"\nhello\n");
    ListsOutcome shown = run("--lists", {"--format", "json"});
    ASSERT_EQ(shown.out.size(), 1u);
    EXPECT_EQ(
        shown.out[0],
        "{\"mode\":\"block-listed\",\"country\":\"1\",\"lists\":[{\"kind\":\"block\",\"file\":\"blocked.txt\","
        "\"state\":\"read\",\"entries\":[{\"line\":1,\"pattern\":\"555-0142\",\"meaning\":\"the number "
        "5550142\",\"text\":\"the \\\"best\\\" <offer> \\\\ now\",\"removable\":true},{\"line\":2,\"pattern\":"
        "\"\\\"SPAM\\\"\",\"meaning\":\"a name holding \\\"spam\\\"\",\"text\":\"\",\"removable\":false}],"
        "\"warnings\":[\"blocked.txt:3: \\\"hello\\\" is none of a number, a prefix ending in \\\"*\\\", a name "
        "in double quotes, private, out-of-area, anonymous and no-caller-id; the line is left out\"]},"
        "{\"kind\":\"allow\",\"file\":\"friends.txt\",\"state\":\"absent\",\"entries\":[],\"warnings\":[\"the allow "
        "list friends.txt is not there: no caller is on it\"]}]}");
    EXPECT_EQ(shown.code, 0);
}

TEST_F(ListsCommands, TheEditsSayWhatTheyDid) {
    ListsOutcome done = run("--block", {"555-0142", "telemarketer"});
    EXPECT_EQ(done.out,
              Lines{"added to the block list blocked.txt (line 1): 555-0142 telemarketer  # added 2027-01-03"});
    EXPECT_EQ(done.code, 0);
    done = run("--allow", {"5550142", "Aunt", "May"});
    EXPECT_EQ(done.out, (Lines{"added to the allow list friends.txt (line 1): 5550142 Aunt May  # added 2027-01-03",
                               "the block list blocked.txt has it too (line 1), and the allow list wins"}));
    done = run("--unlist", {"1 555 0142"});
    EXPECT_EQ(done.out,
              (Lines{"taken off the block list blocked.txt: line 1", "taken off the allow list friends.txt: line 1"}));
    EXPECT_EQ(readFile("blocked.txt"), "");
    std::filesystem::remove(path("friends.txt"));
    std::filesystem::create_directory(path("friends.txt"));
    ListsOutcome failed = run("--allow", {"5551234"});
    EXPECT_EQ(failed.out, Lines{});
    EXPECT_EQ(failed.err, Lines{"the allow list friends.txt cannot be changed: it is a directory"});
    EXPECT_EQ(failed.code, 1);
}

}  // namespace
