// Scenario files as a fuzzer or a careless hand writes them: every bad line
// is refused with its line and a message, and nothing the runner writes or
// reads lies outside the working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "scenario/runner.h"
#include "tests/support/config_text.h"
#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string refusal(const std::string& text) {
    try {
        parseScenario(text);
    } catch (const ScenarioError& e) {
        return e.what();
    }
    return "accepted";
}

TEST(BadScenario, EachBadLineIsRefusedWithItsLine) {
    const std::pair<std::string, std::string> cases[] = {
        // times: only plain seconds, and never past the longest run
        {"at +9e12 screen\nat +9e12 screen\n", "line 1: bad time \"+9e12\" (want +SECONDS[.fff])"},
        {"at +1e300 screen\n", "line 1: bad time \"+1e300\" (want +SECONDS[.fff])"},
        {"at +inf screen\n", "line 1: bad time \"+inf\" (want +SECONDS[.fff])"},
        {"at +nan screen\n", "line 1: bad time \"+nan\" (want +SECONDS[.fff])"},
        {"at +0x10 screen\n", "line 1: bad time \"+0x10\" (want +SECONDS[.fff])"},
        {"at +-1 screen\n", "line 1: bad time \"+-1\" (want +SECONDS[.fff])"},
        {"until +inf\n", "line 1: bad time \"+inf\" (want +SECONDS[.fff])"},
        {"at +86400001 screen\n", "line 1: time \"+86400001\" is more than 1000 days after the start"},
        {"at +86000000 screen\nat +400001 screen\n", "line 2: time \"+400001\" is more than 1000 days after the start"},
        {"at +" + std::string(400, '9') + " screen\n",
         "line 1: time \"+" + std::string(400, '9') + "\" is more than 1000 days after the start"},
        {"at +86400000 screen\nat 09:00:01 screen\n",
         "line 2: time \"09:00:01\" is more than 1000 days after the start"},
        {"at 9:00:00 screen\n", "line 1: bad time \"9:00:00\" (want HH:MM:SS[.fff] or +SECONDS)"},
        {"at 09:00:1e1 screen\n", "line 1: bad time \"09:00:1e1\" (want HH:MM:SS[.fff] or +SECONDS)"},
        // dates: a day of the calendar a DOS clock can show
        {"start 2147483647-12-31 09:00:00\n",
         "line 1: bad date \"2147483647-12-31\" (want YYYY-MM-DD, a day of the years 1980 to 2099)"},
        {"start 0000-01-01 09:00:00\n",
         "line 1: bad date \"0000-01-01\" (want YYYY-MM-DD, a day of the years 1980 to 2099)"},
        {"start -5000-01-01 09:00:00\n",
         "line 1: bad date \"-5000-01-01\" (want YYYY-MM-DD, a day of the years 1980 to 2099)"},
        {"start 2000-02-31 09:00:00\n",
         "line 1: bad date \"2000-02-31\" (want YYYY-MM-DD, a day of the years 1980 to 2099)"},
        {"start 2100-01-01 09:00:00\n",
         "line 1: bad date \"2100-01-01\" (want YYYY-MM-DD, a day of the years 1980 to 2099)"},
        {"file X 2001-02-29 00:00:00\nend\n",
         "line 1: bad date \"2001-02-29\" (want YYYY-MM-DD, a day of the years 1980 to 2099)"},
        // names that would leave the working directory
        {"file ../../x\nend\n",
         "line 1: file name \"../../x\" goes up out of it (want a name inside the working directory)"},
        {"file A\\..\\..\\x\nend\n",
         "line 1: file name \"A\\..\\..\\x\" goes up out of it (want a name inside the working directory)"},
        {"file /tmp/x\nend\n",
         "line 1: file name \"/tmp/x\" starts at the root (want a name inside the working directory)"},
        {"file \\x\nend\n", "line 1: file name \"\\x\" starts at the root (want a name inside the working directory)"},
        {"file C:X.CFG\nend\n",
         "line 1: file name \"C:X.CFG\" names a drive (want a name inside the working directory)"},
        {"file SUB/\nend\n", "line 1: file name \"SUB/\" names a directory (want a name inside the working directory)"},
        {"at +1 show /etc/shadow\n",
         "line 1: file name \"/etc/shadow\" starts at the root (want a name inside the working directory)"},
        {"at +1 show ../x\n",
         "line 1: file name \"../x\" goes up out of it (want a name inside the working directory)"},
        {"file X.CFG wide\nend\n", "line 1: file wants NAME [YYYY-MM-DD HH:MM:SS] [crlf | lf | cr]"},
        {"file lf\nend\n", "accepted"},  // a name, not a line end
        // a file written while the program runs
        {"at +1 file blocked.txt lf\n5551234\nend\n", "accepted"},
        {"at +1 file blocked.txt wide\nend\n", "line 1: file wants NAME [crlf | lf | cr]"},
        {"at +1 file\nend\n", "line 1: file wants NAME [crlf | lf | cr]"},
        {"at +1 file ../blocked.txt\nend\n",
         "line 1: file name \"../blocked.txt\" goes up out of it (want a name inside the working directory)"},
        {"at +1 file blocked.txt\n5551234\n", "line 2: file blocked.txt has no end line"},
        // a message the broker delivers
        {"at +1 mqtt korvel/block/set \"555 0100\" retained\n", "accepted"},
        {"at +1 mqtt korvel/block/set\n", "line 1: mqtt wants TOPIC PAYLOAD [retained]"},
        {"at +1 mqtt korvel/block/set last kept\n", "line 1: mqtt wants TOPIC PAYLOAD [retained]"},
        // a configuration named by its lines that differ from the defaults
        {"config X.CFG wide\nend\n", "line 1: config wants NAME [YYYY-MM-DD HH:MM:SS] [crlf | lf | cr]"},
        {"config ../X.CFG\nend\n",
         "line 1: file name \"../X.CFG\" goes up out of it (want a name inside the working directory)"},
        {"config X.CFG\nFORWARDING=-1 \n", "line 2: config X.CFG has no end line"},
        {"config X.CFG\nCOM PORT= 2 \nend\n", "line 2: no line \"COM PORT=\" in the configuration file"},
        {"config X.CFG\nMon= 0  480 \nend\n", "line 2: no line \"Mon=\" in the configuration file"},
        {"config X.CFG\nFORWARD SCHEDULE\nend\n", "line 2: no heading \"FORWARD SCHEDULE\" in the configuration file"},
        {"config X.CFG\nABORT SCHEDULE\nMonday= 0  480 \nend\n",
         "line 3: no line \"Monday=\" in the configuration file, nor a row \"Monday\" under ABORT SCHEDULE (want Sun, "
         "Mon, "
         "Tue, Wed, Thu, Fri, Sat)"},
        {"config X.CFG\nLL/SS/LS RING1, PAUSE1, RING2, PAUSE2\nLS= 1  2  3  4 \nend\n",
         "line 3: no line \"LS=\" in the configuration file, nor a row \"LS\" under LL/SS/LS RING1, PAUSE1, RING2, "
         "PAUSE2 "
         "(want LL, SS, SL)"},
        {"config X.CFG\nFORWARDING=-1 \n# twice\nFORWARDING= 0 \nend\n",
         "line 4: line 8 of the configuration file is set on line 2 already"},
        // a NUL is reported, not taken as the end of the line
        {std::string("at +5\0 screen\n", 14), "line 1: a NUL byte in the line"},
        {std::string("# fine\nat +1 screen\0junk\n", 25), "line 2: a NUL byte in the line"},
        {std::string("file X\nA\0B\nend\n", 15), "accepted"},  // a file's bytes are written as they are
    };
    for (const auto& [text, message] : cases) EXPECT_EQ(refusal(text), message) << text;
}

TEST(BadScenario, AFileThatIsNoScenarioIsRefused) {
    std::string dir = scratchDirectory("BadScenario.NoScenario");
    // Neither a FIFO nor a device is read or left waiting on.
    ASSERT_EQ(::mkfifo((dir + "/fifo.scn").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("fifo.scn", (dir + "/link.scn").c_str()), 0);
    bool node = ::mknod((dir + "/null.scn").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    const std::pair<std::string, std::string> cases[] = {
        {dir, "a directory, not a scenario file"},
        {dir + "/missing.scn", "cannot be read: No such file or directory"},
        {dir + "/fifo.scn", "not a regular file, not a scenario file"},
        {dir + "/link.scn", "not a regular file, not a scenario file"},
        {node ? dir + "/null.scn" : dir + "/fifo.scn", "not a regular file, not a scenario file"},
    };
    for (const auto& [path, message] : cases) {
        try {
            loadScenario(path);
            ADD_FAILURE() << path;
        } catch (const ScenarioError& e) {
            EXPECT_EQ(e.what(), message);
            EXPECT_EQ(e.line, 0);
        }
    }
    // A scenario of 16 MiB or more is a device or a log given by mistake.
    std::ofstream(dir + "/huge.scn") << std::string((16u << 20) + 1, '#');
    EXPECT_THROW(loadScenario(dir + "/huge.scn"), ScenarioError);
}

class ScenarioRun : public ::testing::Test {
protected:
    std::string run(const std::string& text) {
        std::ostringstream out;
        runScenario(parseScenario(text), dir, out);
        return out.str();
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir = scratchDirectory(::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(ScenarioRun, FilesGoIntoTheirDirectoriesWithTheLineEndsAsked) {
    run("file A.TXT\none\ntwo\nend\n"
        "file LOGS/B.TXT lf\none\ntwo\nend\n"
        "file LOGS\\DEEP\\C.TXT 1999-12-31 23:59:58 cr\none\nend\n"
        "until +1\n");
    EXPECT_EQ(read("A.TXT"), "one\r\ntwo\r\n");
    EXPECT_EQ(read("LOGS/B.TXT"), "one\ntwo\n");
    EXPECT_EQ(read("LOGS/DEEP/C.TXT"), "one\r");
    struct stat st;
    ASSERT_EQ(::stat((dir + "/LOGS/DEEP/C.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, daysFromCivil(1999, 12, 31) * 86400 + 86398);
}

TEST_F(ScenarioRun, AConfigIsTheDefaultsWithTheLinesItNames) {
    run("config TOLVERN.CFG\n"
        "# keyed lines stand as written; rows are named under their heading\n"
        "LOG ALL CALLS=-1 \n"
        "\n"
        "FORWARD SCHEDULE/NUMBERS\n"
        "Sun= 1  2 \"555-0100\"\n"
        "Sat= 3  4 \"555-0101\"\n"
        "FALLBACK=2\n"
        "ABORT SCHEDULE\n"
        "Mon= 0  480 \n"
        "LL/SS/LS RING1, PAUSE1, RING2, PAUSE2\n"
        "SL= .5  .5  1.5  3.5 \n"
        "end\n"
        "config OTHER.CFG lf\n"
        "end\n"
        "until +1\n");
    std::vector<std::string> want = crLfLines(DEFAULT_FILE);
    for (auto [line, text] : {std::pair<int, const char*>{5, "LOG ALL CALLS=-1 "},
                              {12, " 1  2 \"555-0100\""},
                              {18, " 3  4 \"555-0101\""},
                              {45, " 0  480 "},
                              {62, " .5  .5  1.5  3.5 "},
                              {66, "FALLBACK=2"}})
        want[line - 1] = text;
    std::string file;
    for (const std::string& line : want) file += line + "\r\n";
    EXPECT_EQ(read("TOLVERN.CFG"), file);
    EXPECT_EQ(read("OTHER.CFG"), withLineEnds(DEFAULT_FILE, "\n"));
}

TEST_F(ScenarioRun, NothingIsWrittenOrShownThroughALinkLeadingOut) {
    std::string outside = scratchDirectory("ScenarioRun.Outside");
    std::ofstream(outside + "/SECRET") << "secret\n";
    ASSERT_EQ(::symlink(outside.c_str(), (dir + "/OUT").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/SECRET").c_str(), (dir + "/S.TXT").c_str()), 0);
    for (const char* text : {"file OUT/NEW\nx\nend\n", "file S.TXT\nx\nend\n"}) {
        EXPECT_THROW(run(text), ScenarioError) << text;
    }
    EXPECT_FALSE(fs::exists(outside + "/NEW"));
    EXPECT_EQ(read("OUT/SECRET"), "secret\n");
    std::string transcript =
        run("at +1 show S.TXT\nat +1 show OUT/SECRET\n"
            "at +1 screen svg S.TXT\nat +1 screen svg OUT/menu.svg\nuntil +5\n");
    EXPECT_NE(transcript.find("SHOW S.TXT missing\n"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("SHOW OUT/SECRET missing\n"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("secret"), std::string::npos) << transcript;
    for (const char* name : {"S.TXT", "OUT/menu.svg"})
        EXPECT_NE(transcript.find(std::string("SCREEN SVG ") + name +
                                  " not written: a link leads out of the working directory\n"),
                  std::string::npos)
            << transcript;
    EXPECT_EQ(read("OUT/SECRET"), "secret\n");
    EXPECT_FALSE(fs::exists(outside + "/menu.svg"));
}

TEST_F(ScenarioRun, AFileOrDirectoryThatCannotBeMadeIsAnError) {
    std::ofstream(dir + "/PLAIN") << "x";
    fs::create_directories(dir + "/TAKEN");
    const std::pair<const char*, const char*> cases[] = {
        {"file PLAIN/X\nend\n", "line 1: cannot create the directory "},
        {"# a directory stands where the file goes\nfile TAKEN\nend\n", "line 2: cannot write TAKEN: Is a directory"},
    };
    for (auto [text, message] : cases) {
        try {
            run(text);
            ADD_FAILURE() << text;
        } catch (const ScenarioError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
    std::ostringstream out;
    EXPECT_THROW(runScenario(parseScenario("until +1\n"), dir + "/PLAIN/RUN", out), ScenarioError);
}

// The program's own names stay on the simulated disk too: its root is the
// working directory, and nothing climbs above it.
TEST_F(ScenarioRun, TheProgramsFilesStayInTheWorkingDirectory) {
    std::string transcript =
        run("args /C:..\\..\\OUTSIDE.CFG\n"
            "at +1 key C\n"
            "at +2 key 0\n"
            "until +10\n");
    EXPECT_NE(transcript.find("Error # 76"), std::string::npos) << transcript;
    EXPECT_FALSE(fs::exists(fs::path(dir).parent_path().parent_path() / "OUTSIDE.CFG"));
}

// A configuration that a link leads out of the working directory with is a
// path not found, as any other name that leaves it, and so is one whose
// directory is not there when it is saved. A configuration that is not
// there at all is no error: the defaults are used, and a save writes it.
TEST_F(ScenarioRun, AConfigurationOutsideTheDiskIsAPathNotFound) {
    std::string outside = scratchDirectory("ScenarioRun.OutsideConfig");
    const std::string secret = "COMPORT= 3 \r\n";
    std::ofstream(outside + "/TOLVERN.CFG") << secret;
    const std::string save = "at +1 key C\nat +2 key 0\nuntil +10\n";
    const struct {
        std::string scenario;
        bool linked;
        bool error;
    } cases[] = {
        {"until +10\n", true, true},
        {save, true, true},
        {"args /C:NODIR\\X.CFG\n" + save, false, true},
        {save, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        fs::remove(dir + "/TOLVERN.CFG");
        if (c.linked) {
            ASSERT_EQ(::symlink((outside + "/TOLVERN.CFG").c_str(), (dir + "/TOLVERN.CFG").c_str()), 0);
        }
        std::string transcript = run(c.scenario);
        EXPECT_EQ(transcript.find("ERR \"Error # 76 ") != std::string::npos, c.error) << transcript;
        EXPECT_EQ(transcript.find("EXIT 1\n") != std::string::npos, c.error) << transcript;
        EXPECT_EQ(transcript.find("Error # 53"), std::string::npos) << transcript;
    }
    EXPECT_EQ(read("TOLVERN.CFG").substr(0, 8), "COMPORT=");
    std::ifstream in(outside + "/TOLVERN.CFG", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), secret);
}

}  // namespace
