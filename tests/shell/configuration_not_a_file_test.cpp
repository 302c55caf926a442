// A configuration name that stands for something other than a file: the
// defaults stay in force, nothing under the name is touched, and the
// program says why it read nothing when it ends.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "scenario/runner.h"
#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(ConfigurationNotAFile, IsNotReadAndIsNamedAtTheEnd) {
    struct Case {
        const char* what;
        void (*make)(const std::string& at);
        const char* note;  // "" when nothing is to be said
    };
    const Case cases[] = {
        {"a FIFO", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); },
         "korvel: TOLVERN.CFG is not a regular file; it was not read\n"},
        {"a directory", [](const std::string& at) { fs::create_directory(at); },
         "korvel: TOLVERN.CFG is not a regular file; it was not read\n"},
        {"a link to a FIFO",
         [](const std::string& at) {
             ASSERT_EQ(::mkfifo((at + ".NODE").c_str(), 0644), 0);
             ASSERT_EQ(::symlink("TOLVERN.CFG.NODE", at.c_str()), 0);
         },
         "korvel: TOLVERN.CFG is not a regular file; it was not read\n"},
        {"nothing at all", [](const std::string&) {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = scratchDirectory("ConfigurationNotAFile");
        c.make(dir + "/TOLVERN.CFG");
        std::ostringstream out;
        // Return To DOS at once; a FIFO opened for reading would never answer.
        runScenario(parseScenario("at +1 key D\nuntil +30\n"), dir, out);
        std::string transcript = out.str();
        EXPECT_NE(transcript.find("EXIT 0\n"), std::string::npos) << transcript;
        std::string note = c.note;
        if (note.empty()) {
            EXPECT_EQ(transcript.find("not a regular file"), std::string::npos) << transcript;
        } else {
            EXPECT_NE(transcript.find("ERR \"" + note.substr(0, note.size() - 1) + "\""), std::string::npos)
                << transcript;
        }
    }
}

}  // namespace
