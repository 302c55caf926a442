// --ports: the words it takes, and which COM port it calls the configured one.
#include "shell/ports_option.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "config/settings.h"
#include "tests/support/config_text.h"
#include "tests/support/sim_fixture.h"

namespace {

TEST(PortsOption, OnlyTheExactWordIsTheOption) {
    EXPECT_TRUE(isPortsOption("--ports"));
    for (const char* word : {"", "--PORTS", "--port", "--ports=1", "/PORTS", "ports", "--probe"})
        EXPECT_FALSE(isPortsOption(word)) << word;
}

TEST(PortsOption, ItTakesNoWordButProbe) {
    const struct {
        std::vector<std::string> words;
        bool ok, probe;
        const char* error;
    } cases[] = {
        {{}, true, false, ""},
        {{"--probe"}, true, true, ""},
        {{"--PROBE"}, false, false, "--ports takes only --probe, not \"--PROBE\""},
        {{"/G:M"}, false, false, "--ports takes only --probe, not \"/G:M\""},
        {{"--probe", "--probe"}, false, true, "--ports takes only --probe, not \"--probe\""},
        {{"--probe", "x"}, false, true, "--ports takes only --probe, not \"x\""},
    };
    for (const auto& c : cases) {
        bool probe = !c.probe;
        std::string error;
        EXPECT_EQ(parsePortsWords(c.words, probe, error), c.ok) << c.error;
        if (c.ok) {
            EXPECT_EQ(probe, c.probe) << c.error;
        }
        EXPECT_EQ(error, c.error);
    }
}

class ConfiguredPortTest : public SimTest {};

TEST_F(ConfiguredPortTest, TheComPortOfTheConfigurationInTheCurrentDirectory) {
    const struct {
        const char* what;
        const char* name;  // "" for no file
        std::string content;
        int port;
        const char* from;
        const char* problem;
    } cases[] = {
        {"no configuration", "", "", 1, "no TOLVERN.CFG here", ""},
        {"COM3", "TOLVERN.CFG", withLine(1, "COMPORT= 3 "), 3, "COMPORT= of TOLVERN.CFG", ""},
        {"a name in small letters", "tolvern.cfg", withLine(1, "COMPORT= 2 "), 2, "COMPORT= of TOLVERN.CFG", ""},
        {"the defaults", "TOLVERN.CFG", DEFAULT_FILE, 1, "COMPORT= of TOLVERN.CFG", ""},
        {"a file cut short", "TOLVERN.CFG", firstLines(3), 1, "COMPORT= of TOLVERN.CFG",
         "TOLVERN.CFG could not be read in full (error 62)"},
        {"cut short after its port", "TOLVERN.CFG", "COMPORT= 4 \r\n", 4, "COMPORT= of TOLVERN.CFG",
         "TOLVERN.CFG could not be read in full (error 62)"},
        {"an empty file", "TOLVERN.CFG", "", 1, "COMPORT= of TOLVERN.CFG",
         "TOLVERN.CFG could not be read in full (error 62)"},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(path("TOLVERN.CFG"));
        std::filesystem::remove(path("tolvern.cfg"));
        if (*c.name) writeFile(c.name, c.content);
        settings.comPort = 4;  // a value left from before counts for nothing
        ConfiguredPort configured = configuredComPort();
        EXPECT_EQ(configured.port, c.port) << c.what;
        EXPECT_EQ(configured.from, c.from) << c.what;
        EXPECT_EQ(configured.problem, c.problem) << c.what;
    }
}

}  // namespace
