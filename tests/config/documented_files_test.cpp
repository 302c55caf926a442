// What docs/ says about the configuration file matches the program: the
// example reads back as it stands, and the reference names the 66 lines in
// the order the program writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "config/configfile.h"
#include "config/settings.h"
#include "tests/support/config_text.h"
#include "tests/support/sim_fixture.h"

namespace {

std::string docsFile(const std::string& name) {
    std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/docs/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DocumentedFiles : public SimTest {};

TEST_F(DocumentedFiles, TheExampleHas66CrLfLinesAndSavesBackByteForByte) {
    const std::string example = docsFile("example.cfg");
    ASSERT_FALSE(example.empty());
    EXPECT_EQ(withLineEnds(example, "\n").find('\r'), std::string::npos) << "a CR without its LF";
    EXPECT_EQ(withLineEnds(example, "").find('\n'), std::string::npos) << "an LF without its CR";
    EXPECT_EQ(withLineEnds(example, "\x01").size() - withLineEnds(example, "").size(), 66u);
    EXPECT_EQ(example.substr(example.size() - 2), "\r\n");

    writeFile("TOLVERN.CFG", example);
    setDefaultSettings();
    readConfigFile("TOLVERN.CFG");
    EXPECT_EQ(settings.modemInitString, "&C1");  // the commands after AT
    writeConfigFile("TOLVERN.CFG");
    EXPECT_EQ(readFile("TOLVERN.CFG"), example);
}

// The keys and headings of the defaults file in the program's order: each
// line starts with its key or is its heading; schedule and cadence rows have neither.
std::vector<std::string> keysInOrder() {
    std::vector<std::string> want;
    for (const std::string& line : crLfLines(DEFAULT_FILE)) {
        if (line[0] == ' ') continue;
        auto eq = line.find('=');
        want.push_back(eq == std::string::npos ? line : line.substr(0, eq + 1));
    }
    return want;
}

TEST(ConfigurationReference, NamesEveryLineInTheProgramsOrder) {
    std::vector<std::string> want = keysInOrder();
    ASSERT_EQ(want.size(), 66u - 5 * 7 - 3);

    std::vector<std::string> got;
    std::string reference = docsFile("configuration-file.md");
    std::regex row(R"(\n\| ([0-9]+) \| `([^`]+)` \|)");
    int lastLine = 0;
    for (std::sregex_iterator it(reference.begin(), reference.end(), row), end; it != end; ++it) {
        int line = std::stoi((*it)[1]);
        EXPECT_GT(line, lastLine) << (*it)[2];
        lastLine = line;
        got.push_back((*it)[2]);
    }
    EXPECT_EQ(got, want);
    EXPECT_NE(reference.find("| 12–18 | schedule rows"), std::string::npos);
    EXPECT_NE(reference.find("| 60–62 | cadence rows"), std::string::npos);
}

// tolvern.cfg(5) names the lines in the same order, and every line of its
// examples is a line the program writes, trailing blank included.
TEST(ConfigurationManualPage, NamesEveryLineAndQuotesRealLines) {
    const std::string page = docsFile("man/tolvern.cfg.5.scd");
    ASSERT_FALSE(page.empty());
    std::vector<std::string> got;
    std::regex term(R"(\n\*([0-9]+)\* ([^\n]+))");
    int lastLine = 0;
    for (std::sregex_iterator it(page.begin(), page.end(), term), end; it != end; ++it) {
        int line = std::stoi((*it)[1]);
        EXPECT_GT(line, lastLine) << (*it)[2];
        lastLine = line;
        got.push_back((*it)[2]);
    }
    EXPECT_EQ(got, keysInOrder());

    std::vector<std::string> written = crLfLines(DEFAULT_FILE);
    for (const std::string& line : crLfLines(docsFile("example.cfg"))) written.push_back(line);
    int quoted = 0;
    bool literal = false;
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);) {
        if (line == "```") {
            literal = !literal;
            continue;
        }
        if (!literal) continue;
        ++quoted;
        EXPECT_NE(std::find(written.begin(), written.end(), line), written.end()) << '"' << line << '"';
    }
    EXPECT_GT(quoted, 20);
}

}  // namespace
