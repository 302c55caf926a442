// What korvel.conf's reader and korvel --settings tell of settings without
// acting on them: the setting a mistyped key means, and what a look at the
// machine finds wrong with the settings in force.
#include "platform/settings/settings_checks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/settings/settings_registry.h"
#include "tests/support/sim_fixture.h"

namespace {

// The answer is the bare key when it lies in the section typed, the key with its section in
// brackets when it lies in another, and empty when nothing is near. So host under [line] gives
// "[mqtt] host", while hots under [mqtt] gives "host".
TEST(LikelySetting, AMistypedKeyIsTheNearestOfItsSectionOrAnother) {
    struct {
        const char* section;
        const char* typed;
        const char* meant;
    } const cases[] = {
        {"line", "caller_id", "caller-id"},         // '_' for '-'
        {"line", "Caller-ID", "caller-id"},         // case
        {"line", "caller-idd", "caller-id"},        // a letter more
        {"line", "ring-sorce", "ring-source"},      // a letter less
        {"line", "ring-soucre", "ring-source"},     // two swapped
        {"mqtt", "password", "password-file"},      // a word left off the end
        {"mqtt", "hots", "host"},                   // swapped, in a short name
        {"mqtt", "tls-ca", "tls-ca-file"},          //
        {"line", "host", "[mqtt] host"},            // another section's key
        {"ports", "com1", "COM1"},                  //
        {"", "caller_id", "[line] caller-id"},      // outside every section
        {"mqtt", "words-log", "[line] words-log"},  //
        {"line", "speed", ""},                      // nothing near
        {"mqtt", "pass", ""},                       // a part of a word is not a word
        {"line", "x", ""},                          // a name of one or two letters is never near
        {"cadence-reports", "D", ""},               //
    };
    for (const auto& c : cases)
        EXPECT_EQ(likelySetting(c.section, c.typed), c.meant) << "[" << c.section << "] " << c.typed;
}

TEST(LikelySetting, EveryKeyOfTheTableIsItselfInItsSection) {
    // Run over the whole table, this catches a key so close to a neighbour that the search would
    // prefer the neighbour to the exact match. A new entry is covered as soon as it is in the
    // table.
    for (const SettingEntry& e : settingEntries()) {
        EXPECT_EQ(likelySetting(e.section, e.key), e.key) << e.name();
        EXPECT_EQ(likelySection(e.section), "[" + e.section + "]") << e.name();
    }
}

TEST(LikelySetting, AMistypedSection) {
    // A section's answer has its brackets on, ready to stand in a message; no near section gives
    // an empty string.
    EXPECT_EQ(likelySection("mqqt"), "[mqtt]");
    EXPECT_EQ(likelySection("Line"), "[line]");
    EXPECT_EQ(likelySection("call_command"), "[call-command]");
    EXPECT_EQ(likelySection("port"), "[ports]");
    EXPECT_EQ(likelySection("modem"), "");
}

TEST(LikelySetting, TheReaderSaysItInItsWarning) {
    LoadedConf loaded = readKorvelConf("caller_id = true\n[line]\npassword = 1\n[mqqt]\nx = 1\n[mqtt]\nhots = \"b\"\n",
                                       "k.conf", nullptr);
    std::vector<std::string> said;
    for (const ConfProblem& w : loaded.warnings) said.push_back(w.message);
    EXPECT_EQ(said,
              (std::vector<std::string>{
                  "korvel: k.conf:1:1: warning: unknown key \"caller_id\", ignored; did you mean [line] caller-id?",
                  "korvel: k.conf:3:1: warning: unknown key \"password\" in [line], ignored; did you mean "
                  "[mqtt] password-file?",
                  "korvel: k.conf:4:2: warning: unknown section [mqqt], ignored; did you mean [mqtt]?",
                  "korvel: k.conf:7:1: warning: unknown key \"hots\" in [mqtt], ignored; did you mean host?",
              }));
}

// The machine as a scratch directory holds it: a program, a file, a
// directory, what is not there.
class SettingsWarnings : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test its own, as ctest runs them side by side.
        dir = scratchDirectory(std::string("settings_warnings_") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The temporary stream closes at the end of its statement, so the file is written out
        // before chmod sets its mode. It and not-a-program have the same content and differ in
        // their execute bits, so the content cannot be what tells them apart.
        std::ofstream(dir + "/program") << "#!/bin/sh\n";
        ::chmod((dir + "/program").c_str(), 0755);
        std::ofstream(dir + "/not-a-program") << "#!/bin/sh\n";
        ::chmod((dir + "/not-a-program").c_str(), 0644);
        std::ofstream(dir + "/file") << "secret\n";
        ::mkdir((dir + "/dir").c_str(), 0755);
        ::mkdir((dir + "/with blank").c_str(), 0755);
        std::ofstream(dir + "/with blank/program") << "#!/bin/sh\n";
        ::chmod((dir + "/with blank/program").c_str(), 0755);
        // A static copy, because lookup is a static function and cannot reach the fixture's own
        // dir. It must be set before settingsWarnings is called.
        path = dir;
    }
    // The warnings of a korvel.conf with these lines, one warning's text
    // after "warning: " each.
    std::vector<std::string> warningsOf(const std::string& text) {
        LoadedConf loaded = readKorvelConf(text, "k.conf", nullptr);
        std::vector<std::string> said;
        for (std::string w : settingsWarnings(loaded, lookup)) {
            // The text after the 9 characters of "warning: " is kept, so "korvel: k.conf:2:
            // warning: [mqtt] host ..." becomes "[mqtt] host ...". A line without that mark is
            // kept whole and shows up in the comparison.
            size_t at = w.find("warning: ");
            said.push_back(at == std::string::npos ? w : w.substr(at + 9));
        }
        return said;
    }
    // Takes the place of getenv: PATH is the scratch directory alone and every other variable
    // reads as unset, so what is looked up here does not depend on the environment the tests run
    // in. The pointer stays good until path is next assigned.
    static const char* lookup(const char* name) { return std::string(name) == "PATH" ? path.c_str() : nullptr; }
    std::string dir;
    static inline std::string path;
};

TEST_F(SettingsWarnings, EachIsOneLineWithWhereItWasSetAndTheFix) {
    LoadedConf loaded = readKorvelConf("[mqtt]\nhost = \"broker:1883\"\n", "/etc/korvel/korvel.conf", nullptr);
    EXPECT_EQ(
        settingsWarnings(loaded, lookup),
        std::vector<std::string>{"korvel: /etc/korvel/korvel.conf:2: warning: [mqtt] host \"broker:1883\" holds a "
                                 "port: set host = \"broker\" and port = 1883"});
}

TEST_F(SettingsWarnings, TheCallCommandMustBeAProgramThatTakesNoArguments) {
    // Shared by the two cases with a blank, whose whole text names no file. The program in the
    // directory "with blank" exists under its full name and gets no warning.
    const std::string script =
        "a command is run as a program with no shell and takes no arguments, so put the "
        "command and its words in a script and name the script";
    struct {
        std::string command;
        std::string said;  // "" for no warning
    } const cases[] = {
        {dir + "/program", ""},
        {"program", ""},                    // found in PATH
        {dir + "/with blank/program", ""},  // a blank in a name that is there is the name's
        {dir + "/program --loud", "holds a blank: " + script},
        {"notify-send Call", "holds a blank: " + script},
        {dir + "/not-a-program",
         "cannot be run (Permission denied): make it executable, chmod +x " + dir + "/not-a-program"},
        {dir + "/missing", "is not there: give the full path of a program"},
        {dir + "/dir", "is a directory: give the full path of a program"},
        {"/dev/null", "is not a program file: give the full path of a program"},
        {"no-such-program", "is no program found in PATH (" + dir + "): give the program's full path"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> said = warningsOf("[call-command]\ncommand = \"" + c.command + "\"\n");
        std::vector<std::string> want;
        if (!c.said.empty()) want.push_back("[call-command] command \"" + c.command + "\" " + c.said);
        EXPECT_EQ(said, want) << c.command;
    }
}

TEST_F(SettingsWarnings, ABrokersHostIsANameOrAnAddressAlone) {
    struct {
        const char* host;
        const char* said;
    } const cases[] = {
        {"broker.example.org", ""},
        {"192.168.1.5", ""},
        {"::1", ""},  // IPv6 holds colons and no port
        {"fe80::1:2", ""},
        {"broker.example.org:8883", "holds a port: set host = \"broker.example.org\" and port = 8883"},
        {"[::1]:1883", "holds a port: set host = \"::1\" and port = 1883"},
        {"[::1]", "holds brackets: set host = \"::1\""},
        {"mqtt://broker.example.org",
         "is a URL, but the host is a name or an address alone: set host = "
         "\"broker.example.org\""},
        {"mqtts://broker:8883/",
         "is a URL, but the host is a name or an address alone: set host = \"broker\" and "
         "port = 8883"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> said = warningsOf(std::string("[mqtt]\nhost = \"") + c.host + "\"\n");
        std::vector<std::string> want;
        if (*c.said) want.push_back(std::string("[mqtt] host \"") + c.host + "\" " + c.said);
        EXPECT_EQ(said, want) << c.host;
    }
}

TEST_F(SettingsWarnings, AFileSettingNamesWhatIsThere) {
    // What must be there differs by setting. A file that is read has to exist, a log only needs
    // its directory, call-log-directory has to be a directory itself, and a port has to be a
    // device unless its value starts with sim:, where the rest is a file name.
    struct {
        std::string line;  // section and setting
        std::string said;
    } const cases[] = {
        {"[mqtt]\npassword-file = \"" + dir + "/file\"", ""},
        {"[mqtt]\npassword-file = \"" + dir + "/missing\"", "is not there: name a file that is"},
        {"[mqtt]\ntls-ca-file = \"" + dir + "/dir\"", "is a directory: name a file"},
        {"[line]\nwords-log = \"" + dir + "/new.log\"", ""},  // made when first written
        {"[line]\nwords-log = \"" + dir + "/nowhere/words.log\"",
         "is in a directory that is not there (" + dir + "/nowhere): make it, or name a file elsewhere"},
        {"[ports]\nsim-line-log = \"" + dir + "/dir\"", "is a directory: name a file in it"},
        {"[files]\ncall-log-directory = \"" + dir + "/dir\"", ""},
        {"[files]\ncall-log-directory = \"" + dir + "/file\"", "is not a directory: name one"},
        {"[files]\ncall-log-directory = \"" + dir + "/logs\"", "is not there: make it (mkdir), or name one that is"},
        {"[files]\nconfiguration = \"" + dir + "/LINE.CFG\"",
         "is not there: korvel would run on the defaults; save one there with Configure, or copy one there"},
        {"[screening]\nblock-list = \"" + dir + "/blocked.txt\"",
         "is not there: no caller is on the list until it is made (korvel --block and korvel --allow make it)"},
        {"[ports]\nCOM1 = \"/dev/null\"", ""},
        {"[ports]\nCOM2 = \"" + dir + "/ttyACM0\"",
         "is not there: plug the modem in, or name its device (korvel --ports lists the serial ports)"},
        {"[ports]\nCOM3 = \"" + dir + "/file\"",
         "is not a device: name the modem's serial device (korvel --ports lists them)"},
        {"[ports]\nCOM4 = \"sim:" + dir + "/line.scn\"", "is not there: name a file that is"},
        {"[ports]\nCOM4 = \"sim:" + dir + "/file\"", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> said = warningsOf(c.line + "\n");
        // The next line looks at the first warning alone, so a second one has to be refused here.
        ASSERT_LE(said.size(), 1u) << c.line;
        // Cuts after the quote and blank that end the value: [mqtt] tls-ca-file "/d/dir" is a
        // directory: name a file, leaves "is a directory: name a file". No warning gives an empty
        // string, as in the table.
        EXPECT_EQ(said.empty() ? "" : said[0].substr(said[0].find("\" ") + 2), c.said) << c.line;
    }
}

TEST_F(SettingsWarnings, ARelativeNameSaysWhereItWasLookedFor) {
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    // The name is taken from the working directory, so the message adds that directory. The full
    // paths in the cases above get no such addition.
    EXPECT_EQ(warningsOf("[mqtt]\npassword-file = \"no-such-password-file\"\n"),
              std::vector<std::string>{"[mqtt] password-file \"no-such-password-file\" is not there (looked for in " +
                                       std::string(here) + "): name a file that is"});
}

// The defaults are never taken for the user's mistakes: TOLVERN.CFG in a
// directory where it is not, the lists beside a korvel.conf that has none.
TEST_F(SettingsWarnings, OnlyWhatWasSetIsLookedAt) {
    EXPECT_EQ(warningsOf(""), std::vector<std::string>{});
    // Only mode is set here; block-list keeps its default and gives no warning, whereas a missing
    // file named for it gets one, as with blocked.txt above.
    EXPECT_EQ(warningsOf("[screening]\nmode = \"block-listed\"\n"), std::vector<std::string>{});
}

}  // namespace
