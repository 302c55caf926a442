// The true name of a file: one name for every spelling and link of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dos.h"
#include "platform/files.h"
#include "platform/runtime_error.h"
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
    for (const char* name : {"sub/Real.Cfg", "SUB\\REAL.CFG", "C:sub/real.cfg", "./sub/../sub/Real.Cfg", "LINK", "link2",
                             "DIRLINK/Real.Cfg"}) {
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
    EXPECT_EQ(dos::trueName("OUT"), "/etc/hostname");
    EXPECT_THROW(dos::fileOpen(dos::trueName("OUT"), dos::FileMode::Input), RuntimeError);
}

}  // namespace
