// The true name of a file: one name for every spelling and link of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/runtime_error.h"
#include "platform/dos.h"
#include "platform/files.h"
#include "tests/support/sim_fixture.h"

namespace {

class TrueName : public SimTest {
protected:
    // The same names on the machine's own disk, whose names are host paths.
    std::string hostTrueName(const std::string& name) const {
        DosFiles host(dir(), nullptr, [](time_t) { return std::tm{}; });
        return host.trueName(name);
    }
};

TEST_F(TrueName, EverySpellingAndLinkOfAFileGivesOneName) {
    std::filesystem::create_directories(path("sub"));
    writeFile("sub/Real.Cfg", "x");
    ASSERT_EQ(::symlink("sub/Real.Cfg", path("LINK").c_str()), 0);
    ASSERT_EQ(::symlink("LINK", path("LINK2").c_str()), 0);
    ASSERT_EQ(::symlink("sub", path("DIRLINK").c_str()), 0);
    const std::string host = std::filesystem::canonical(path("sub/Real.Cfg")).string();
    for (const char* name : {"sub/Real.Cfg", "SUB\\REAL.CFG", "C:sub/real.cfg", "./sub/../sub/Real.Cfg", "LINK",
                             "link2", "DIRLINK/Real.Cfg"}) {
        EXPECT_EQ(hostTrueName(name), host) << name;
        // The simulated disk's names count from its root, the working directory.
        EXPECT_EQ(dos::trueName(name), "/sub/Real.Cfg") << name;
    }
    EXPECT_EQ(dos::trueName("\\SUB\\Real.cfg"), "/sub/Real.Cfg");
}

TEST_F(TrueName, AFileNotThereYetAndLinksThatLeadNowhere) {
    ASSERT_EQ(::symlink("NEW.CFG", path("DANGLING").c_str()), 0);
    ASSERT_EQ(::symlink("LOOP", path("LOOP").c_str()), 0);
    const std::string base = std::filesystem::canonical(dir()).string();
    const std::pair<const char*, const char*> cases[] = {
        {"Fresh.Log", "/Fresh.Log"}, {"DANGLING", "/NEW.CFG"}, {"LOOP", "/LOOP"}};  // a loop ends the walk
    for (auto [name, onDisk] : cases) {
        EXPECT_EQ(hostTrueName(name), base + onDisk) << name;
        EXPECT_EQ(dos::trueName(name), onDisk) << name;
    }
}

// The simulated disk ends at its root: what climbs above it is not found,
// and a link that leads out of it names no file of the disk.
TEST_F(TrueName, NothingOutsideTheSimulatedDiskIsReached) {
    ASSERT_EQ(::symlink("/etc/hostname", path("OUT").c_str()), 0);
    EXPECT_EQ(sim->files().resolve("\\ETC\\HOSTNAME"), dir() + "/ETC/HOSTNAME");
    EXPECT_EQ(sim->files().resolve("SUB/../X"), dir() + "/X");
    for (const char* name : {"..", "../X", "SUB/../../X", "C:..\\X"}) {
        try {
            sim->files().resolve(name);
            ADD_FAILURE() << name;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, ERR_PATH_NOT_FOUND) << name;
        }
        dos::FindData found;
        EXPECT_FALSE(dos::findFirst(name, 0x23, found)) << name;
    }
    for (const char* name : {"OUT", "\\OUT"}) {
        try {
            dos::trueName(name);
            ADD_FAILURE() << name << " has a true name outside the disk";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, ERR_PATH_NOT_FOUND) << name;
        }
    }
    EXPECT_THROW(dos::fileOpen("OUT", dos::FileMode::Input), RuntimeError);
}

// Links inside the simulated disk that lead out of it are not followed:
// nothing outside is read, written, created or removed through them.
TEST_F(TrueName, NoLinkInsideTheSimulatedDiskLeadsOutOfIt) {
    std::string outside = scratchDirectory("TrueName.Outside");
    std::filesystem::create_directories(outside + "/sub");
    const std::string secret = "COMPORT= 3 \r\n";
    for (const char* name : {"/OLD.LOG", "/sub/OLD.LOG"}) {
        std::FILE* f = std::fopen((outside + name).c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs(secret.c_str(), f);
        std::fclose(f);
    }
    ASSERT_EQ(::symlink((outside + "/OLD.LOG").c_str(), path("FILE.LOG").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/NEW.LOG").c_str(), path("NEW.LOG").c_str()), 0);
    ASSERT_EQ(::symlink(outside.c_str(), path("DIR").c_str()), 0);
    ASSERT_EQ(::symlink("DIR/sub", path("DEEPER").c_str()), 0);
    std::filesystem::create_directories(path("IN"));
    ASSERT_EQ(::symlink("../DIR", path("IN/UP").c_str()), 0);
    writeFile("INSIDE.LOG", "inside\r\n");
    const char* names[] = {"FILE.LOG", "NEW.LOG", "DIR\\OLD.LOG", "DIR/NEW.LOG", "DEEPER/OLD.LOG", "IN/UP/OLD.LOG"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        for (auto mode : {dos::FileMode::Input, dos::FileMode::Output, dos::FileMode::Append, dos::FileMode::Binary}) {
            try {
                dos::fileOpen(name, mode);
                ADD_FAILURE() << "opened in mode " << static_cast<int>(mode);
            } catch (const RuntimeError& e) {
                EXPECT_EQ(e.number, ERR_PATH_NOT_FOUND);
            }
        }
        dos::FindData found;
        EXPECT_FALSE(dos::findFirst(name, 0x23, found));
        EXPECT_EQ(dos::getFileAttributes(name), -1);
        std::string created;
        EXPECT_THROW(dos::fileCreateUnique(name, created), RuntimeError);
        EXPECT_THROW(dos::fileRename("INSIDE.LOG", name), RuntimeError);
        EXPECT_THROW(dos::fileReplace("INSIDE.LOG", name), RuntimeError);
        EXPECT_THROW(dos::fileRename(name, "MOVED.LOG"), RuntimeError);
        EXPECT_THROW(dos::fileDelete(name), RuntimeError);
    }
    EXPECT_EQ(readFile("INSIDE.LOG"), "inside\r\n");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator(outside)) left.push_back(e.path().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{outside + "/OLD.LOG", outside + "/sub", outside + "/sub/OLD.LOG"}));
    for (const char* name : {"/OLD.LOG", "/sub/OLD.LOG"}) {
        std::FILE* f = std::fopen((outside + name).c_str(), "rb");
        char buf[64] = {};
        size_t n = f ? std::fread(buf, 1, sizeof buf, f) : 0;
        if (f) std::fclose(f);
        EXPECT_EQ(std::string(buf, n), secret) << name;
    }
    // A link that stays inside is followed as before.
    ASSERT_EQ(::symlink("INSIDE.LOG", path("SAME.LOG").c_str()), 0);
    int handle = dos::fileOpen("SAME.LOG", dos::FileMode::Append);
    dos::fileWrite(handle, "more\r\n");
    dos::fileClose(handle);
    EXPECT_EQ(readFile("INSIDE.LOG"), "inside\r\nmore\r\n");
}

}  // namespace
