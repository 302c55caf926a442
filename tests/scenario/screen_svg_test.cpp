// The `screen svg NAME` event: the picture of the program's screen written
// into the working directory at its time, noted in the transcript, and the
// names it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "scenario/runner.h"
#include "tests/support/sim_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string run(const std::string& text, const std::string& dir) {
    std::ostringstream out;
    runScenario(parseScenario(text), dir, out);
    return out.str();
}

TEST(ScreenSvgEvent, WritesTheMainMenuAndNotesIt) {
    std::string dir = scratchDirectory("ScreenSvgEvent.main");
    std::string transcript =
        run("at +2 screen svg menu.svg\n"
            "at +0 key C\n"
            "at +1 screen svg after.svg\n"
            "until +5\n",
            dir);
    EXPECT_NE(transcript.find("09:00:02.000 SCREEN SVG menu.svg\n"), std::string::npos) << transcript;
    std::string menu = readAll(fs::path(dir) / "menu.svg");
    // The menu's title in the menu's colours (blue on grey), a button's
    // hot-key letter white after its bright left edge, the buttons' double
    // frames as box-drawing glyphs.
    EXPECT_NE(menu.find("<rect width=\"800\" height=\"500\" fill=\"#aaaaaa\"/>"), std::string::npos) << menu;
    EXPECT_NE(menu.find("fill=\"#0000aa\">\u2502              \u25ba   M A I N   M E N U   \u25c4</text>"),
              std::string::npos)
        << menu;
    EXPECT_NE(menu.find("fill=\"#ffffff\">\u2551 C</text>\n<text x=\"360\" y=\"175\" textLength=\"80\" "
                        "lengthAdjust=\"spacingAndGlyphs\" fill=\"#0000aa\">onfigure</text>"),
              std::string::npos)
        << menu;
    EXPECT_NE(menu.find("\u2554\u2550\u2550"), std::string::npos) << menu;
    // A picture is the screen of its moment: after C the configuration
    // menu has taken the main menu's place.
    EXPECT_NE(transcript.find("SCREEN SVG after.svg\n"), std::string::npos) << transcript;
    std::string after = readAll(fs::path(dir) / "after.svg");
    EXPECT_EQ(after.find("M A I N"), std::string::npos) << after;
    EXPECT_NE(after.find("Configuration Menu"), std::string::npos) << after;
}

TEST(ScreenSvgEvent, AFileThatCannotBeWrittenIsSaidSo) {
    std::string dir = scratchDirectory("ScreenSvgEvent.unwritable");
    std::string transcript = run("at +1 screen svg no-such-folder/menu.svg\nuntil +2\n", dir);
    EXPECT_NE(transcript.find("SCREEN SVG no-such-folder/menu.svg not written: No such file or directory\n"),
              std::string::npos)
        << transcript;
}

TEST(ScreenSvgEvent, NamesOutsideTheWorkingDirectoryAreRefused) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"at +1 screen svg /tmp/menu.svg", "picture name \"/tmp/menu.svg\" is not inside the working directory"},
        {"at +1 screen svg ../menu.svg", "picture name \"../menu.svg\" is not inside the working directory"},
        {"at +1 screen svg shots/../../menu.svg", "is not inside the working directory"},
        {"at +1 screen svg shots/..", "is not inside the working directory"},
        {"at +1 screen svg", "screen svg wants NAME"},
        {"at +1 screen svg a.svg b.svg", "screen svg wants NAME"},
        {"at +1 screen menu.svg", "screen takes nothing"},
    };
    for (const auto& c : cases) {
        try {
            parseScenario(std::string("# a picture\n") + c.line + "\n");
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const ScenarioError& e) {
            EXPECT_EQ(e.line, 2) << c.line;
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.line << " -> " << e.what();
        }
    }
    // Names that only look like climbing stay inside.
    for (const char* name : {"..menu.svg", "shots/menu..svg", "a/b.svg"})
        EXPECT_NO_THROW(parseScenario(std::string("at +1 screen svg ") + name + "\n")) << name;
}

}  // namespace
