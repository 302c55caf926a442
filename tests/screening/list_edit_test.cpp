/*
 * These tests drive the functions that add a number to a caller list, take one off, or replace a
 * list file's text, against a simulated disk and clock. A test first puts the list files in a
 * known state, makes one or more edits, and then compares three things: the done flag, the
 * messages for the user, and the exact bytes left on the disk. The directory listing is checked as
 * well where a leftover working file could go unnoticed. Text from outside is also read back
 * through the list reader, so that writing and reading are held to the same line format.
 */
#include "screening/list_edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/runtime_error.h"
#include "screening/list_files.h"
#include "tests/support/sim_fixture.h"

namespace {
namespace fs = std::filesystem;

// Starts the simulated platform with a fixed clock and gives short calls for editing either list.
// The settings are shared by all edits of one test, so a number put on one list is seen when the
// other list is edited.
class ListEdits : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        SimPlatform::Config config;
        // The day is written into each added line as "# added 2027-01-03", so the expected bytes
        // throughout this file depend on this start date.
        config.start = SimDateTime{2027, 1, 3, 21, 15, 0};
        start(config);
        // Country 1 is what makes "+1 555 123 4567", "1 555 123 4567" and "(555) 123-4567" the
        // same entry; the duplicate and removal tests rely on it.
        settings.country = "1";
    }
    ListEdit block(const std::string& number, const std::string& text = "") {
        return listNumber(settings, ScreeningListKind::BLOCK, number, text);
    }
    ListEdit allow(const std::string& number, const std::string& text = "") {
        return listNumber(settings, ScreeningListKind::ALLOW, number, text);
    }
    // Nothing but the lists is left in the directory: no new file was left behind.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        // Directories and links count too, but only those directly in the test's directory. The
        // iterator gives no fixed order, hence the sort before names are compared.
        for (const auto& e : fs::directory_iterator(dir())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    dos::ScreeningSettings settings;  // blocked.txt and allowed.txt on the simulated disk
};

using Said = std::vector<std::string>;

TEST_F(ListEdits, ANumberIsAddedAtTheEndWithItsTextAndTheDate) {
    // The two blanks after 555 are deliberate: the written line has one, so the number is tidied
    // before it is stored.
    ListEdit edit = block("+1 555  123 4567", "telemarketer");
    EXPECT_TRUE(edit.done);
    // What is said quotes the whole line as written, date included, so this text and the file's
    // bytes must change together.
    EXPECT_EQ(edit.said, Said{"added to the block list blocked.txt (line 1): +1 555 123 4567 telemarketer  # added "
                              "2027-01-03"});
    EXPECT_EQ(readFile("blocked.txt"), "+1 555 123 4567 telemarketer  # added 2027-01-03\n");
    EXPECT_TRUE(block("1900*").done);
    // The dash and blanks after the last digit are dropped: "1 800 - " is stored as "1 800",
    // directly followed by its text.
    EXPECT_TRUE(block("1 800 - ", "toll free").done);
    EXPECT_EQ(readFile("blocked.txt"),
              "+1 555 123 4567 telemarketer  # added 2027-01-03\n"
              "1900*  # added 2027-01-03\n"
              "1 800 toll free  # added 2027-01-03\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"blocked.txt"}));
}

TEST_F(ListEdits, TheListKeepsItsCommentsOrderAndLineEnds) {
    struct Case {
        std::string before, after;
    };
    const std::string line = "5559999 new  # added 2027-01-03";
    // The cases in order: a CRLF list gets a CRLF line, and its unreadable line "hello" is kept; a
    // last line with no end is closed first, or the new number would run into it; a byte order
    // mark stays at the front; an empty file gets just the new line.
    for (const Case& c : std::vector<Case>{
             {"# mine\r\n5551111 a\r\n\r\nhello\r\n", "# mine\r\n5551111 a\r\n\r\nhello\r\n" + line + "\r\n"},
             {"# no end\n5551111", "# no end\n5551111\n" + line + "\n"},
             {"\xEF\xBB\xBF\"SPAM\"\n", "\xEF\xBB\xBF\"SPAM\"\n" + line + "\n"},
             {"", line + "\n"},
         }) {
        // Each round overwrites the whole file, so 5559999 is new to the list every time.
        writeFile("blocked.txt", c.before);
        EXPECT_TRUE(block("5559999", "new").done) << c.before;
        EXPECT_EQ(readFile("blocked.txt"), c.after) << c.before;
    }
}

TEST_F(ListEdits, ANumberListedAlreadyIsNotAddedAgainAndTheOtherListIsNamed) {
    writeFile("blocked.txt", "# spam\n(555) 123-4567 first\n");
    ListEdit edit = block("1 555 123 4567", "again");
    // An edit is done when the number is on the list afterwards, even if this call wrote nothing.
    EXPECT_TRUE(edit.done);
    // The message names the entry by its spelling in the file, here "(555) 123-4567", which may
    // differ from the one asked for. The new text "again" is not merged into the old line.
    EXPECT_EQ(edit.said, Said{"1 555 123 4567 is on the block list blocked.txt already (line 2: (555) 123-4567)"});
    EXPECT_EQ(readFile("blocked.txt"), "# spam\n(555) 123-4567 first\n");
    // A prefix is another entry than the number it begins with.
    EXPECT_TRUE(block("555123*").done);
    writeFile("allowed.txt", "5550142 Aunt May\n");
    edit = block("555-0142");
    // The first message is about the list being edited, the second about the other one. The number
    // is still added; the message tells the user that the block will have no effect.
    EXPECT_EQ(edit.said.at(1), "the allow list allowed.txt has it too (line 1), and the allow list wins");
    edit = allow("555 123 4567", "a friend now");
    EXPECT_EQ(edit.said.at(1), "the block list blocked.txt has it too (line 2), and the allow list wins");
}

// A reason or a name from outside never reaches the file raw: what is
// written reads back as one entry with a clean text.
TEST_F(ListEdits, AHostileTextIsMadeFitForTheLine) {
    struct Case {
        std::string given, text;
    };
    // A line break becomes a blank, a terminal escape sequence goes as a whole, bytes that are not
    // UTF-8 are dropped, and double quotes become single ones. Texts beginning with "#", a digit
    // or "+" must come back unchanged although the reader would take them bare for a comment or
    // for more of the number. 300 characters are cut to 200, and valid UTF-8 letters stay.
    for (const Case& c : std::vector<Case>{
             {"two\nlines\r\nand more", "two lines and more"},
             {"red \x1b[31mRED\x1b[0m plain", "red RED plain"},
             {"title \x1b]0;owned\x07 after", "title after"},
             {"bell\a tab\t nul", "bell tab nul"},
             {"c1 \xC2\x9B"
              "31m csi",
              "c1 csi"},
             {"bad utf-8 \xFF\xC0\xAF end", "bad utf-8 end"},
             {"quote \"breaks\" out", "quote 'breaks' out"},
             {"# looks like a comment", "# looks like a comment"},
             {"2nd call today", "2nd call today"},
             {"+ more", "+ more"},
             {"   ", ""},
             {std::string(300, 'x'), std::string(200, 'x')},
             {"Zoë Müller", "Zoë Müller"},
         }) {
        // Without this the number would be listed already from the second case on, and the new
        // text would never be written.
        fs::remove(path("allowed.txt"));
        ListEdit edit = allow("5551234", c.given);
        ASSERT_TRUE(edit.done) << c.given;
        std::string file = readFile("allowed.txt");
        // The bytes are taken as unsigned so that those of "Zoë" count as above 0x20; as signed
        // chars they would be negative and fail.
        for (unsigned char ch : file) EXPECT_TRUE(ch >= 0x20 || ch == '\n') << c.given << ": " << file;
        for (const std::string& said : edit.said)
            for (unsigned char ch : said) EXPECT_TRUE(ch >= 0x20 && ch != 0x7F) << c.given;
        // Reading the file back is the real check: a text that broke out of its line would show as
        // a second entry, a warning or another key.
        ScreeningList list = readScreeningList(file, "allowed.txt", "1");
        ASSERT_EQ(list.entries.size(), 1u) << c.given << ": " << file;
        EXPECT_TRUE(list.warnings.empty()) << c.given;
        EXPECT_EQ(list.entries[0].key, "5551234") << c.given;
        EXPECT_EQ(list.entries[0].text, c.text) << c.given << ": " << file;
    }
}

TEST_F(ListEdits, ANumberThatIsNotPlausibleIsRefusedAndNothingWritten) {
    // The rule for a number to be edited is stricter than the one for a line in the file: "(555)
    // 123-4567" and "555.1234" are readable in a list but refused here. The long one has 35
    // digits, over the limit of 32.
    for (const std::string number : {"", "last", "(555) 123-4567", "555.1234", "555*1234",
                                     "12345678901234567890123456789012345", "555\n1234", "555\x1b[31m", "+", "*"}) {
        // All three ways of editing have to refuse the number with the same single message.
        for (const ListEdit& edit : {block(number, "x"), allow(number), unlistNumber(settings, number)}) {
            EXPECT_FALSE(edit.done) << number;
            ASSERT_EQ(edit.said.size(), 1u) << number;
            EXPECT_NE(edit.said[0].find("is not a number to list"), std::string::npos) << edit.said[0];
            // The refusal may quote the number, but must not pass on its line break or escape byte
            // to the terminal.
            EXPECT_EQ(edit.said[0].find_first_of("\n\x1b"), std::string::npos) << number;
        }
    }
    // Not even an empty list file may have been created by the refused edits.
    EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(ListEdits, OnlyARegularFileIsChangedAndNothingWaits) {
    fs::create_directory(path("blocked.txt"));
    ListEdit edit = block("5551234");
    EXPECT_FALSE(edit.done);
    EXPECT_EQ(edit.said, Said{"the block list blocked.txt cannot be changed: it is a directory"});
    fs::remove(path("blocked.txt"));
    // Opening a FIFO that has no writer for reading would normally block, so an edit that opened
    // the file before looking at its type would hang this test.
    ASSERT_EQ(::mkfifo(path("blocked.txt").c_str(), 0600), 0);
    edit = block("5551234");
    EXPECT_EQ(edit.said, Said{"the block list blocked.txt cannot be changed: it is not a plain file (a pipe, a device "
                              "or a socket)"});
    edit = unlistNumber(settings, "5551234");
    EXPECT_FALSE(edit.done);
    EXPECT_TRUE(fs::is_fifo(path("blocked.txt")));
    // A list behind a link is changed where the link leads, and the link stays.
    fs::remove(path("blocked.txt"));
    fs::create_directory(path("lists"));
    writeFile("lists/real.txt", "5550000\n");
    // The target is relative to the directory of the link, so it leads to lists/real.txt in the
    // test's directory.
    fs::create_symlink("lists/real.txt", path("blocked.txt"));
    EXPECT_TRUE(block("5551234").done);
    // Renaming a new file over the link's own name would leave a plain file here and real.txt
    // unchanged.
    EXPECT_TRUE(fs::is_symlink(path("blocked.txt")));
    EXPECT_EQ(readFile("lists/real.txt"), "5550000\n5551234  # added 2027-01-03\n");
}

TEST_F(ListEdits, AFailedWriteLeavesTheListAsItWas) {
    for (FileStep step : {FileStep::OPEN, FileStep::WRITE, FileStep::COMMIT, FileStep::RENAME}) {
        writeFile("blocked.txt", "5550000 kept\n");
        // The first open is the list's reading; the second, the new file's.
        sim->files().failStep(step, step == FileStep::OPEN ? 2 : 1, ERR_DISK_FULL);
        ListEdit edit = block("5551234");
        sim->files().failStep(step, 0, 0);
        EXPECT_FALSE(edit.done) << static_cast<int>(step);
        // The message is the same for each step: it depends on the error, not on how far the write
        // had come.
        EXPECT_EQ(edit.said, Said{"the block list blocked.txt cannot be written: the disk is full"});
        EXPECT_EQ(readFile("blocked.txt"), "5550000 kept\n");
        // The new file must be gone even when the failure comes as late as the rename, when it is
        // already fully written.
        EXPECT_EQ(files(), std::vector<std::string>{"blocked.txt"});
    }
}

TEST_F(ListEdits, UnlistingTakesTheNumberOffBothListsAndKeepsTheRest) {
    writeFile("blocked.txt", "# spam\n555-123-4567 one\n1900* premium\n\"SPAM\"\n+1 555 123 4567 the same\n");
    writeFile("allowed.txt", "(555) 123-4567 Bob  # a friend after all\r\n5550142 Aunt May\r\n");
    ListEdit edit = unlistNumber(settings, "15551234567");
    EXPECT_TRUE(edit.done);
    EXPECT_EQ(edit.said, (Said{"taken off the block list blocked.txt: lines 2, 5",
                               "taken off the allow list allowed.txt: line 1"}));
    EXPECT_EQ(readFile("blocked.txt"), "# spam\n1900* premium\n\"SPAM\"\n");
    // Bob's line goes with its comment, and the remaining line keeps its CRLF.
    EXPECT_EQ(readFile("allowed.txt"), "5550142 Aunt May\r\n");
    // A prefix is taken off as a prefix; a number it covers is not on the list.
    EXPECT_EQ(unlistNumber(settings, "9005550000").said, Said{"9005550000 was on neither list"});
    EXPECT_EQ(unlistNumber(settings, "+1900*").said, Said{"taken off the block list blocked.txt: line 2"});
    EXPECT_EQ(readFile("blocked.txt"), "# spam\n\"SPAM\"\n");
    // A missing list is no failure when unlisting: the number is on neither list, which is the
    // state asked for, so the edit is done.
    fs::remove(path("allowed.txt"));
    edit = unlistNumber(settings, "5550142");
    EXPECT_TRUE(edit.done);
    EXPECT_EQ(edit.said, Said{"5550142 was on neither list"});
}

TEST_F(ListEdits, TheLastCallerIsBlockedFromTheKeyboard) {
    ListEdit edit = blockLastCaller(settings, "");
    EXPECT_FALSE(edit.done);
    EXPECT_EQ(edit.said, Said{"the last call brought no number: nothing was added"});
    EXPECT_TRUE(blockLastCaller(settings, "5551234567").done);
    // An exchange's other way of setting a number out gives its digits.
    EXPECT_TRUE(blockLastCaller(settings, "555.123.9999").done);
    // The dotted number, which a direct edit would refuse, is reduced to its digits here.
    EXPECT_EQ(readFile("blocked.txt"),
              "5551234567 blocked from the keyboard  # added 2027-01-03\n"
              "5551239999 blocked from the keyboard  # added 2027-01-03\n");
    edit = blockLastCaller(settings, "CALLER\x1b[2J");
    EXPECT_FALSE(edit.done);
    // The escape byte is shown as "?" so that the terminal does not act on it; the printable "[2J"
    // stays.
    EXPECT_EQ(edit.said, Said{"the last call's number \"CALLER?[2J\" is no number to list"});
    EXPECT_TRUE(blockLastCaller(settings, "555 123 4567").done);  // on the list already: nothing added
    EXPECT_EQ(readScreeningList(readFile("blocked.txt"), "b", "1").entries.size(), 2u);
}

// Another writer that changes the list between its reading and its
// replacement loses nothing: the change is made again on its text.
TEST_F(ListEdits, AListChangedMeanwhileIsReadAndChangedAgain) {
    // The callback stands in for the other writer: it writes the file after the list was read and
    // before the change is put in place.
    writeFile("blocked.txt", "5550000\n");
    int calls = 0;
    ListFileChange change = changeListFile("blocked.txt", [&](const std::string& text) {
        if (++calls == 1) writeFile("blocked.txt", text + "5551111 the other writer's\n");
        // The first result is built on the old text and must be thrown away. The second call gets
        // both 5550000 and 5551111, so its result keeps the other writer's line.
        return ListChange{true, text + "5552222 ours\n"};
    });
    EXPECT_EQ(change.outcome, ListFileChange::CHANGED);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(readFile("blocked.txt"), "5550000\n5551111 the other writer's\n5552222 ours\n");
    // One that never stops: the list stays the other writer's, and nothing is left behind.
    calls = 0;
    change = changeListFile("blocked.txt", [&](const std::string& text) {
        writeFile("blocked.txt", text + std::to_string(++calls) + "\n");
        return ListChange{true, "lost\n"};
    });
    EXPECT_EQ(change.outcome, ListFileChange::CONTENDED);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(readFile("blocked.txt"), "5550000\n5551111 the other writer's\n5552222 ours\n1\n2\n3\n4\n5\n");
    EXPECT_EQ(files(), std::vector<std::string>{"blocked.txt"});
}

}  // namespace
