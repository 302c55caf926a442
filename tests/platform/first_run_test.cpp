// The first-run test on Linux: the program file's archive bit lives in a
// per-user state record, never in the file's own permissions.
#include "platform/linux/first_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <fstream>

#include "tests/support/scoped_env.h"
#include "tests/support/sim_fixture.h"

namespace {

class FirstRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratchDirectory("FirstRun." +
                               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        env.set("XDG_STATE_HOME", dir + "/state");
        program = dir + "/korvel";
        std::ofstream(program) << "program";
        ::chmod(program.c_str(), 0755);
    }
    mode_t mode() const {
        struct stat st;
        ::stat(program.c_str(), &st);
        return st.st_mode;
    }
    std::string dir, program;
    ScopedEnv env;
};

TEST_F(FirstRun, NewProgramOnceThenSeen) {
    mode_t before = mode();
    EXPECT_EQ(programArchiveAttribute(program), 0x20);
    EXPECT_EQ(setProgramArchiveAttribute(program, 0), 0);
    EXPECT_EQ(programArchiveAttribute(program), 0);
    EXPECT_EQ(mode(), before);  // the program's own file is never changed
    EXPECT_EQ(firstRunRecordPath(), dir + "/state/korvel/seen-programs");
}

TEST_F(FirstRun, RebuiltOrMovedProgramIsNewAgain) {
    setProgramArchiveAttribute(program, 0);
    // Rebuilt: a new last-write time.
    utimbuf later{1000000000, 1000000000};
    ::utime(program.c_str(), &later);
    EXPECT_EQ(programArchiveAttribute(program), 0x20);
    setProgramArchiveAttribute(program, 0);
    EXPECT_EQ(programArchiveAttribute(program), 0);
    // Copied to another path.
    std::string copy = dir + "/copy-of-korvel";
    std::ofstream(copy) << "program";
    EXPECT_EQ(programArchiveAttribute(copy), 0x20);
    EXPECT_EQ(programArchiveAttribute(program), 0);
}

TEST_F(FirstRun, SettingTheBitForgetsTheProgram) {
    setProgramArchiveAttribute(program, 0);
    EXPECT_EQ(setProgramArchiveAttribute(program, 0x20), 0x20);
    EXPECT_EQ(programArchiveAttribute(program), 0x20);
}

// A state directory that cannot be made (a file stands in its way, which
// stops root too) gives the reason, and the program stays unseen.
TEST_F(FirstRun, ARecordThatCannotBeWrittenSaysWhy) {
    std::ofstream(dir + "/blocked") << "a file, not a directory";
    setenv("XDG_STATE_HOME", (dir + "/blocked").c_str(), 1);
    std::string why;
    EXPECT_EQ(setProgramArchiveAttribute(program, 0, &why), -1);
    EXPECT_EQ(why, "the first-run record " + dir + "/blocked/korvel/seen-programs cannot be written: Not a directory");
    EXPECT_EQ(programArchiveAttribute(program), 0x20);
}

TEST_F(FirstRun, MissingProgramIsAnError) {
    EXPECT_EQ(programArchiveAttribute(dir + "/nothing-here"), -1);
    EXPECT_EQ(setProgramArchiveAttribute(dir + "/nothing-here", 0), -1);
}

}  // namespace
