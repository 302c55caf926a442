// A file's identity: what tells a changed file from the one seen before,
// looked at without opening it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/runtime_error.h"
#include "platform/dos.h"
#include "tests/support/sim_fixture.h"

namespace {
namespace fs = std::filesystem;

class FileIdentity : public SimTest {
protected:
    dos::FileIdentity of(const std::string& name) {
        dos::FileIdentity identity;
        EXPECT_TRUE(dos::fileIdentity(name, identity)) << name;
        return identity;
    }
};

TEST_F(FileIdentity, EachKindOfChangeGivesAnotherIdentity) {
    writeFile("list.txt", "5551234\n");
    dos::FileIdentity first = of("LIST.TXT");  // names are found as every file service finds them
    EXPECT_EQ(first.size, 8u);
    EXPECT_EQ(first.attributes & (dos::ATTR_DIRECTORY | dos::ATTR_SYSTEM), 0);
    EXPECT_EQ(of("list.txt"), first);
    // Another size; another last write, to the nanosecond; another file under the name.
    writeFile("list.txt", "5551234\n5559999\n");
    dos::FileIdentity grown = of("list.txt");
    EXPECT_NE(grown, first);
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 1}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("list.txt").c_str(), times, 0), 0);
    dos::FileIdentity touched = of("list.txt");
    times[1].tv_nsec = 2;
    ASSERT_EQ(::utimensat(AT_FDCWD, path("list.txt").c_str(), times, 0), 0);
    EXPECT_NE(of("list.txt"), touched);
    EXPECT_EQ(touched.size, grown.size);
    writeFile("other.txt", "5551234\n5559999\n");
    fs::rename(path("other.txt"), path("list.txt"));
    EXPECT_NE(of("list.txt").inode, grown.inode);
}

TEST_F(FileIdentity, WhatIsNotAPlainFileSaysSoAndNothingIsOpened) {
    dos::FileIdentity identity;
    EXPECT_FALSE(dos::fileIdentity("missing.txt", identity));
    EXPECT_FALSE(dos::fileIdentity("missing/list.txt", identity));
    fs::create_directory(path("folder"));
    EXPECT_NE(of("folder").attributes & dos::ATTR_DIRECTORY, 0);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);  // opening it would wait for a writer
    EXPECT_NE(of("fifo").attributes & dos::ATTR_SYSTEM, 0);
    fs::create_symlink("fifo", path("link"));
    EXPECT_EQ(of("link"), of("fifo"));
    fs::create_symlink("/etc/hostname", path("outside"));
    EXPECT_THROW(dos::fileIdentity("outside", identity), RuntimeError);
    EXPECT_THROW(dos::fileIdentity("", identity), RuntimeError);
}

}  // namespace
