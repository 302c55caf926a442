// The true name of a file: one name for every spelling and link of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/dos.h"
#include "tests/support/sim_fixture.h"

namespace {

class TrueName : public SimTest {};

TEST_F(TrueName, EverySpellingAndLinkOfAFileGivesOneName) {
    std::filesystem::create_directories(path("sub"));
    writeFile("sub/Real.Cfg", "x");
    ASSERT_EQ(::symlink("sub/Real.Cfg", path("LINK").c_str()), 0);
    ASSERT_EQ(::symlink("LINK", path("LINK2").c_str()), 0);
    ASSERT_EQ(::symlink("sub", path("DIRLINK").c_str()), 0);
    const std::string want = std::filesystem::canonical(path("sub/Real.Cfg")).string();
    for (const char* name : {"sub/Real.Cfg", "SUB\\REAL.CFG", "C:sub/real.cfg", "./sub/../sub/Real.Cfg", "LINK", "link2",
                             "DIRLINK/Real.Cfg"})
        EXPECT_EQ(dos::trueName(name), want) << name;
}

TEST_F(TrueName, AFileNotThereYetAndLinksThatLeadNowhere) {
    ASSERT_EQ(::symlink("NEW.CFG", path("DANGLING").c_str()), 0);
    ASSERT_EQ(::symlink("LOOP", path("LOOP").c_str()), 0);
    const std::string base = std::filesystem::canonical(dir()).string();
    EXPECT_EQ(dos::trueName("Fresh.Log"), base + "/Fresh.Log");
    EXPECT_EQ(dos::trueName("DANGLING"), base + "/NEW.CFG");
    EXPECT_EQ(dos::trueName("LOOP"), base + "/LOOP");  // the walk ends
}

}  // namespace
