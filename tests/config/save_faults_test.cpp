// Saving the configuration when the disk or the file system fails part way:
// the old file is kept as it was, and nothing else is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/runtime_error.h"
#include "config/configfile.h"
#include "config/settings.h"
#include "platform/dos.h"
#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;

class SaveFaults : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        setDefaultSettings();
        settings.comPort = 2;
        writeConfigFile("TOLVERN.CFG");
        oldFile = readFile("TOLVERN.CFG");
        settings.comPort = 4;  // what the saves below try to write
    }
    // Every entry of a directory of the working directory, sorted.
    std::vector<std::string> entries(const std::string& sub = "") const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path(sub))) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    int saveError() {
        try {
            writeConfigFile("TOLVERN.CFG");
        } catch (const RuntimeError& e) {
            return e.number;
        }
        return 0;
    }
    mode_t mode(const std::string& name) const {
        struct stat st;
        return ::stat(path(name).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    std::string oldFile;
};

TEST_F(SaveFaults, AFailureAtAnyStepLeavesTheOldFileAsItWasAndNoTemporaryFile) {
    ASSERT_EQ(::chmod(path("TOLVERN.CFG").c_str(), 0640), 0);
    struct Step {
        FileStep step;
        const char* what;
        int error;
    };
    const Step steps[] = {
        {FileStep::OPEN, "creating the temporary file", ERR_PERMISSION_DENIED},
        {FileStep::WRITE, "a write", ERR_DISK_FULL},
        {FileStep::COMMIT, "the flush to the disk", ERR_DISK_FULL},
        {FileStep::CLOSE, "the close", ERR_DISK_FULL},
        {FileStep::RENAME, "the rename", ERR_PERMISSION_DENIED},
        {FileStep::DIRECTORY_FLUSH, "the directory flush", ERR_DISK_FULL},
    };
    for (const auto& s : steps) {
        // The first, second, ... step of this kind fails, until the save has
        // no more of them and succeeds.
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(s.what) + " #" + std::to_string(nth));
            sim->files().failStep(s.step, nth, s.error);
            int error = saveError();
            sim->files().failStep(s.step, 0, 0);
            if (error == 0) {
                EXPECT_GT(nth, 1) << "the save never came to this step";
                EXPECT_NE(readFile("TOLVERN.CFG"), oldFile);
                writeFile("TOLVERN.CFG", oldFile);
                break;
            }
            EXPECT_EQ(error, s.error);
            EXPECT_EQ(readFile("TOLVERN.CFG"), oldFile);
            EXPECT_EQ(entries(), std::vector<std::string>{"TOLVERN.CFG"});
            EXPECT_EQ(mode("TOLVERN.CFG"), 0640u);
            if (nth > 100) break;
        }
    }
}

TEST_F(SaveFaults, ADiskThatFillsPartWayLeavesTheOldFileAsItWas) {
    for (long bytes : {0L, 1L, 500L, static_cast<long>(oldFile.size()) - 1}) {
        sim->files().failWritesAfter(bytes, ERR_DISK_FULL);
        EXPECT_EQ(saveError(), ERR_DISK_FULL) << bytes;
        sim->files().failWritesAfter(-1, 0);
        EXPECT_EQ(readFile("TOLVERN.CFG"), oldFile) << bytes;
        EXPECT_EQ(entries(), std::vector<std::string>{"TOLVERN.CFG"}) << bytes;
    }
}

TEST_F(SaveFaults, TheNewFileKeepsTheOldOnesPermissionsAndOwner) {
    for (mode_t m : {0600, 0640, 0664, 0604}) {
        ASSERT_EQ(::chmod(path("TOLVERN.CFG").c_str(), m), 0);
        EXPECT_EQ(saveError(), 0);
        EXPECT_EQ(mode("TOLVERN.CFG"), m);
    }
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path("TOLVERN.CFG").c_str(), 1234, 5678), 0);
        EXPECT_EQ(saveError(), 0);
        struct stat st;
        ASSERT_EQ(::stat(path("TOLVERN.CFG").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
}

TEST_F(SaveFaults, AReadOnlyConfigurationIsNotReplaced) {
    ASSERT_EQ(::chmod(path("TOLVERN.CFG").c_str(), 0444), 0);
    EXPECT_EQ(saveError(), ERR_PERMISSION_DENIED);
    EXPECT_EQ(readFile("TOLVERN.CFG"), oldFile);
    EXPECT_EQ(entries(), std::vector<std::string>{"TOLVERN.CFG"});
}

TEST_F(SaveFaults, ALinkedConfigurationIsReplacedWhereTheLinkLeadsAndTheLinkStays) {
    fs::create_directories(path("real/deeper"));
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // link name, where it leads
        std::string target;                                      // the file the save must write
        bool existed;
    };
    const Case cases[] = {
        {"a relative link", {{"TOLVERN.CFG", "real/ACTUAL.CFG"}}, "real/ACTUAL.CFG", true},
        {"an absolute link", {{"TOLVERN.CFG", path("real/ACTUAL.CFG")}}, "real/ACTUAL.CFG", true},
        {"a link to a link",
         {{"TOLVERN.CFG", "real/LINK.CFG"}, {"real/LINK.CFG", "deeper/ACTUAL.CFG"}},
         "real/deeper/ACTUAL.CFG",
         true},
        {"a link to a file not there yet", {{"TOLVERN.CFG", "real/NEW.CFG"}}, "real/NEW.CFG", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [link, to] : c.links) {
            fs::remove(path(link));
            ASSERT_EQ(::symlink(to.c_str(), path(link).c_str()), 0);
        }
        if (c.existed) {
            writeFile(c.target, oldFile);
            ASSERT_EQ(::chmod(path(c.target).c_str(), 0600), 0);
        }
        EXPECT_EQ(saveError(), 0);
        for (const auto& [link, to] : c.links) {
            EXPECT_TRUE(fs::is_symlink(path(link))) << link;
            EXPECT_EQ(fs::read_symlink(path(link)).string(), to);
        }
        EXPECT_NE(readFile(c.target), oldFile);
        EXPECT_EQ(readFile("TOLVERN.CFG"), readFile(c.target));
        if (c.existed) {
            EXPECT_EQ(mode(c.target), 0600u);
        }
        for (const char* sub : {"", "real", "real/deeper"})
            for (const auto& name : entries(sub)) EXPECT_EQ(name.find(".$$$"), std::string::npos) << sub << "/" << name;
        fs::remove(path(c.target));
    }
}

// What stands under the configuration's name and is no regular file: made
// here, never the system's own nodes.
enum class Node { FIFO, DIRECTORY, SOCKET, CHARACTER_DEVICE, BLOCK_DEVICE };

bool makeNode(Node kind, const std::string& at) {
    switch (kind) {
    case Node::FIFO: return ::mkfifo(at.c_str(), 0666) == 0;
    case Node::DIRECTORY: return ::mkdir(at.c_str(), 0777) == 0;
    case Node::SOCKET: return ::mknod(at.c_str(), S_IFSOCK | 0666, 0) == 0;  // a socket's entry, no listener
    case Node::CHARACTER_DEVICE: return ::mknod(at.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    case Node::BLOCK_DEVICE: return ::mknod(at.c_str(), S_IFBLK | 0660, ::makedev(7, 200)) == 0;
    }
    return false;
}

TEST_F(SaveFaults, WhatIsNoRegularFileIsNeverReplacedNorLinkedThrough) {
    struct Case {
        const char* what;
        Node kind;
        bool throughLink;
    };
    const Case cases[] = {
        {"a FIFO", Node::FIFO, false},
        {"a directory", Node::DIRECTORY, false},
        {"a socket", Node::SOCKET, false},
        {"a character device", Node::CHARACTER_DEVICE, false},
        {"a block device", Node::BLOCK_DEVICE, false},
        {"a link to a FIFO", Node::FIFO, true},
        {"a link to a character device", Node::CHARACTER_DEVICE, true},
        {"a link to a directory", Node::DIRECTORY, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path("TOLVERN.CFG"));
        fs::remove_all(path("NODE"));
        std::string node = path(c.throughLink ? "NODE" : "TOLVERN.CFG");
        if (!makeNode(c.kind, node)) {
            // Device nodes want root, or a namespace that allows them.
            EXPECT_TRUE(c.kind == Node::CHARACTER_DEVICE || c.kind == Node::BLOCK_DEVICE) << std::strerror(errno);
            continue;
        }
        if (c.throughLink) {
            ASSERT_EQ(::symlink("NODE", path("TOLVERN.CFG").c_str()), 0);
        }
        struct stat before, after;
        ASSERT_EQ(::lstat(node.c_str(), &before), 0);
        EXPECT_EQ(saveError(), ERR_PATH_FILE_ACCESS);
        ASSERT_EQ(::lstat(node.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_rdev, before.st_rdev);
        std::vector<std::string> want = {"TOLVERN.CFG"};
        if (c.throughLink) want = {"NODE", "TOLVERN.CFG"};
        EXPECT_EQ(entries(), want);
        if (c.kind == Node::DIRECTORY) {
            EXPECT_TRUE(entries(c.throughLink ? "NODE" : "TOLVERN.CFG").empty());
        }
        // The platform refuses it too, whoever asks.
        writeFile("NEW.CFG", oldFile);
        EXPECT_THROW(sim->files().rename("NEW.CFG", c.throughLink ? "NODE" : "TOLVERN.CFG", true), RuntimeError);
        ASSERT_EQ(::lstat(node.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        fs::remove(path("NEW.CFG"));
    }
}

TEST_F(SaveFaults, ANewFileIsReadableByAllAndWritableByItsOwnerLessTheUmask) {
    for (mode_t mask : {022, 077, 002}) {
        SCOPED_TRACE(mask);
        fs::remove(path("TOLVERN.CFG"));
        mode_t old = ::umask(mask);
        int error = saveError();
        ::umask(old);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(mode("TOLVERN.CFG"), 0644u & ~mask);
    }
}

TEST_F(SaveFaults, NoFileOfATemporaryLikeNameIsWrittenThroughOrRemoved) {
    // A log the menu accepts under the name a temporary file could have, and
    // a link planted where one would go.
    std::string outside = scratchDirectory("SaveFaults.Outside");
    writeFile("TOLVERN.CFG.$$$", "Incoming Call LL 4 rings on 05-07-1993 at 09:05\r\n");
    writeFile("T.$$$", "kept\r\n");
    std::ofstream(outside + "/TARGET") << "outside\n";
    ASSERT_EQ(::symlink((outside + "/TARGET").c_str(), path("TOLVERN.$$$").c_str()), 0);
    const std::vector<std::string> others = {"T.$$$", "TOLVERN.$$$", "TOLVERN.CFG", "TOLVERN.CFG.$$$"};
    for (FileStep failing : {FileStep::WRITE, FileStep::RENAME, FileStep::DIRECTORY_FLUSH}) {
        sim->files().failStep(failing, 1, ERR_DISK_FULL);
        EXPECT_EQ(saveError(), ERR_DISK_FULL);
        sim->files().failStep(failing, 0, 0);
        EXPECT_EQ(entries(), others);
    }
    EXPECT_EQ(saveError(), 0);
    EXPECT_EQ(entries(), others);
    EXPECT_NE(readFile("TOLVERN.CFG"), oldFile);
    EXPECT_EQ(readFile("TOLVERN.CFG.$$$"), "Incoming Call LL 4 rings on 05-07-1993 at 09:05\r\n");
    EXPECT_EQ(readFile("T.$$$"), "kept\r\n");
    std::ifstream target(outside + "/TARGET");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(target), {}), "outside\n");
}

TEST_F(SaveFaults, EachTemporaryFileIsANewOneOfItsOwnName) {
    std::string first, second;
    int a = dos::fileCreateUnique("TOLVERN.CFG", first);
    int b = dos::fileCreateUnique("TOLVERN.CFG", second);
    EXPECT_NE(first, second);
    for (const auto& name : {first, second}) {
        EXPECT_EQ(name.rfind("TOLVERN.CFG.", 0), 0u) << name;
        EXPECT_EQ(name.size(), std::string("TOLVERN.CFG.12345678.$$$").size()) << name;
        EXPECT_TRUE(exists(name)) << name;
    }
    dos::fileClose(a);
    dos::fileClose(b);
}

}  // namespace
