/*
 * These tests follow a list file through repeated refreshes, as it appears, changes, breaks and
 * disappears. One ListFile is kept across the calls: it holds the last list read and what was
 * already reported, so a refresh returns messages only for news. The expected messages and the
 * entries still in force are checked together, because a file that cannot be read must not empty a
 * list that was good. The last test goes from the settings to both loaded lists.
 */
#include "screening/list_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "base/runtime_error.h"
#include "tests/support/sim_fixture.h"

namespace {
namespace fs = std::filesystem;

class ListFiles : public SimTest {
protected:
    // A file that the settings name is reported when it is missing; one under its default name may
    // be absent without a word.
    ListFile blockList(const std::string& name, bool named) {
        ListFile file;
        file.kind = ScreeningListKind::BLOCK;
        file.name = name;
        file.named = named;
        return file;
    }
    std::vector<std::string> refresh(ListFile& file) { return refreshListFile(file, "1"); }
    // Replaces the file by another of the same size, as an editor that saves
    // beside and renames does: only the file itself is new.
    void replaceWith(const std::string& name, const std::string& bytes) {
        // The new bytes are written beside the list and renamed over it, so the name leads to
        // another file while the size can stay the same.
        writeFile(name + ".new", bytes);
        fs::rename(path(name + ".new"), path(name));
    }
    // Gives the entries as spelled in the file and in its order, not their compared keys.
    static std::vector<std::string> patterns(const ListFile& file) {
        std::vector<std::string> out;
        for (const ListEntry& e : file.list.entries) out.push_back(e.pattern);
        return out;
    }
};

using Said = std::vector<std::string>;

TEST_F(ListFiles, AMissingListIsEmptyAndSaidOnceOnlyWhenNamed) {
    ListFile unnamed = blockList("blocked.txt", false), named = blockList("mine.txt", true);
    EXPECT_EQ(refresh(unnamed), Said{});
    EXPECT_EQ(refresh(named), Said{"the block list mine.txt is not there: no caller is on it"});
    // The second refresh is silent because the absence was already said; the state in the ListFile
    // remembers it.
    EXPECT_EQ(refresh(named), Said{});
    EXPECT_EQ(named.state, ListFile::ABSENT);
    EXPECT_TRUE(named.list.entries.empty());
    // It comes, and goes again: an empty list once more, said once more.
    writeFile("mine.txt", "5551234\n");
    EXPECT_EQ(refresh(named), Said{});
    EXPECT_EQ(patterns(named), (std::vector<std::string>{"5551234"}));
    fs::remove(path("mine.txt"));
    // Having been read in between re-arms the message. A deleted file empties the list, unlike one
    // that is there but cannot be read.
    EXPECT_EQ(refresh(named), Said{"the block list mine.txt is not there: no caller is on it"});
    EXPECT_TRUE(named.list.entries.empty());
}

TEST_F(ListFiles, AChangedFileIsReadAgainAndAnUnchangedOneIsNot) {
    writeFile("blocked.txt", "5551111\nhello\n");
    ListFile file = blockList("blocked.txt", false);
    Said warning{
        "blocked.txt:2: \"hello\" is none of a number, a prefix ending in \"*\", a name in double quotes, "
        "private, out-of-area, anonymous and no-caller-id; the line is left out"};
    EXPECT_EQ(refresh(file), warning);
    EXPECT_EQ(refresh(file), Said{});  // the same file: not read again, so its warning is not said again
    // Another size.
    writeFile("blocked.txt", "5551111\n5552222\n");
    EXPECT_EQ(refresh(file), Said{});
    EXPECT_EQ(patterns(file), (std::vector<std::string>{"5551111", "5552222"}));
    // The same size, another file under the name.
    replaceWith("blocked.txt", "5553333\n5554444\n");
    // Both versions have 16 bytes, so a check of the size alone would miss this change.
    refresh(file);
    EXPECT_EQ(patterns(file), (std::vector<std::string>{"5553333", "5554444"}));
    // The same file, written again at another time.
    writeFile("blocked.txt", "5555555\n5556666\n");
    // Only the modification time is set; UTIME_OMIT leaves the access time alone. Setting it
    // outright avoids relying on the clock, since two writes in quick succession may get the same
    // time stamp.
    struct timespec later[2] = {{0, UTIME_OMIT}, {1234567890, 5}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("blocked.txt").c_str(), later, 0), 0);
    refresh(file);
    EXPECT_EQ(patterns(file), (std::vector<std::string>{"5555555", "5556666"}));
}

// Whatever the file has become, the last good list stays, and that is said
// once until the file is read again.
TEST_F(ListFiles, AFileThatCannotBeReadKeepsTheLastGoodListAndSaysSoOnce) {
    struct Case {
        std::string what;
        // Returns nothing because ASSERT_EQ may only be used in a function returning void. A
        // failed assertion inside leaves just this callback, not the test.
        std::function<void()> spoil;
        std::string said;
    };
    const std::string name = "blocked.txt";
    for (const Case& c : std::vector<Case>{
             {"a directory",
              [&] {
                  fs::remove(path(name));
                  fs::create_directory(path(name));
              },
              "it is a directory"},
             {"a FIFO",
              [&] {
                  fs::remove(path(name));
                  ASSERT_EQ(::mkfifo(path(name).c_str(), 0600), 0);
              },
              "it is not a plain file (a pipe, a device or a socket)"},
             {"a link to a FIFO",
              [&] {
                  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
                  fs::remove(path(name));
                  fs::create_symlink("fifo", path(name));
              },
              "it is not a plain file (a pipe, a device or a socket)"},
             {"1 GiB", [&] { fs::resize_file(path(name), 1ULL << 30); }, "it is larger than 16 MiB"},
             {"a link that leads off the disk",
              [&] {
                  fs::remove(path(name));
                  // The simulated disk does not follow the link out to the host's file; it reports
                  // that the directory is missing.
                  fs::create_symlink("/etc/hostname", path(name));
              },
              "its directory does not exist"},
             {"one that cannot be opened",
              [&] {
                  // The new content differs in size from "5551111 before", so the refresh sees a
                  // change and opens the file. An unchanged file would not be opened, and the
                  // planned failure would not be met.
                  writeFile(name, "5559999\n5558888\n");
                  sim->files().failStep(FileStep::OPEN, 1, ERR_PERMISSION_DENIED);
              },
              "permission denied"},
         }) {
        // The round before ends with a directory under this name, and perhaps a FIFO beside it.
        // Both calls accept that nothing is there.
        fs::remove_all(path(name));
        fs::remove(path("fifo"));
        writeFile(name, "5551111 before\n");
        ListFile file = blockList(name, false);
        EXPECT_EQ(refresh(file), Said{}) << c.what;
        c.spoil();
        EXPECT_EQ(refresh(file), Said{"the block list blocked.txt cannot be read (" + c.said +
                                      "): the list read before stays in force"})
            << c.what;
        EXPECT_EQ(file.state, ListFile::REFUSED) << c.what;
        // The entry read before the file was spoiled is still in force.
        EXPECT_EQ(patterns(file), (std::vector<std::string>{"5551111"})) << c.what;
        EXPECT_EQ(refresh(file), Said{}) << c.what;
        // Readable again: read, and a later refusal is said again.
        fs::remove_all(path(name));
        writeFile(name, "5552222 after\n");
        EXPECT_EQ(refresh(file), Said{}) << c.what;
        EXPECT_EQ(patterns(file), (std::vector<std::string>{"5552222"})) << c.what;
        fs::remove(path(name));
        fs::create_directory(path(name));
        // One message again: the good read in between ended the silence about refusals.
        EXPECT_EQ(refresh(file).size(), 1u) << c.what;
    }
}

TEST_F(ListFiles, AListRefusedAtTheStartIsEmpty) {
    fs::create_directory(path("blocked.txt"));
    ListFile file = blockList("blocked.txt", false);
    // With no earlier list to fall back on, the message ends in "no caller is on it" instead of
    // saying that the old list stays.
    EXPECT_EQ(refresh(file), Said{"the block list blocked.txt cannot be read (it is a directory): no caller is on it"});
    EXPECT_TRUE(file.list.entries.empty());
}

TEST_F(ListFiles, AListOfTooManyEntriesIsRefusedWhole) {
    writeFile("blocked.txt", "5551111\n");
    ListFile file = blockList("blocked.txt", true);
    EXPECT_EQ(refresh(file), Said{});
    std::string text = "# a comment\n";
    text.reserve(9 * (MOST_LIST_ENTRIES + 1));
    // Counting up to and including the limit gives one number too many. Each line is 7 digits and
    // a line end, about 8 MB in all, so the file stays under the 16 MiB limit and it is the entry
    // count that refuses it.
    for (size_t i = 0; i <= MOST_LIST_ENTRIES; ++i) text += std::to_string(1000000 + i) + "\n";
    writeFile("blocked.txt", text);
    EXPECT_EQ(refresh(file),
              Said{"the block list blocked.txt cannot be read (it holds more than 1,000,000 entries): the list read "
                   "before stays in force"});
    // The first million entries are not taken either: the list is replaced as a whole or not at
    // all.
    EXPECT_EQ(patterns(file), (std::vector<std::string>{"5551111"}));
}

TEST_F(ListFiles, TheSettingsNameTheFilesAndTheCountry) {
    dos::ScreeningSettings settings;
    settings.blockList = "lists/black.txt";
    settings.blockListNamed = true;
    settings.allowList = "friends.txt";
    settings.country = "44";
    fs::create_directory(path("lists"));
    writeFile("lists/black.txt", "+44 20 7555 0123\n");
    writeFile("friends.txt", "020 7555 9999 Bob\n");
    ScreeningLists lists = screeningListsFor(settings);
    // Building the lists from the settings and reading them are separate steps; the entries are
    // looked at only after the refresh.
    EXPECT_EQ(refreshScreeningLists(lists), Said{});
    // Under country 44 both "+44 20" and "020" lead to keys beginning with 20, which shows that
    // the country from the settings reached the reader of each list.
    EXPECT_EQ(lists.block.list.entries.at(0).key, "2075550123");
    EXPECT_EQ(lists.allow.list.entries.at(0).key, "2075559999");
    EXPECT_EQ(lists.allow.list.entries.at(0).text, "Bob");
}

}  // namespace
