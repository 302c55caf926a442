// The screen's SVG picture, on small screens: the grid's size, the shapes
// of its backgrounds and texts, their colours, escapes and glyphs.
#include "platform/sim/screen_svg.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// A screen of rows x cols cells, blank grey on blue unless written.
struct SmallScreen {
    int rows, cols;
    std::vector<dos::VideoCell> cells;
    SmallScreen(int r, int c, uint8_t attr = 0x17) : rows(r), cols(c), cells(static_cast<size_t>(r * c), {' ', attr}) {}
    SmallScreen& put(int row, int col, const std::string& bytes, uint8_t attr) {
        for (size_t i = 0; i < bytes.size(); ++i)
            cells[static_cast<size_t>(row * cols + col) + i] = {static_cast<uint8_t>(bytes[i]), attr};
        return *this;
    }
    std::string svg() const { return screenSvg(cells.data(), rows, cols); }
};

// Each shape of the picture as one line: "rect X Y W H FILL" or
// "text X Y LENGTH FILL CONTENT" (+ " blink" when it blinks).
std::vector<std::string> shapes(const std::string& svg) {
    std::vector<std::string> out;
    static const std::regex shape(
        "<rect (?:x=\"(\\d+)\" y=\"(\\d+)\" )?width=\"(\\d+)\" height=\"(\\d+)\" fill=\"([#0-9a-f]+)\"/>|"
        "<text x=\"(\\d+)\" y=\"(\\d+)\" textLength=\"(\\d+)\" lengthAdjust=\"spacingAndGlyphs\" "
        "fill=\"([#0-9a-f]+)\">([^<]*)(<animate[^>]*/>)?</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), shape); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[3].matched)
            out.push_back("rect " + (m[1].matched ? m[1].str() + " " + m[2].str() : std::string("all")) + " " +
                          m[3].str() + " " + m[4].str() + " " + m[5].str());
        else
            out.push_back("text " + m[6].str() + " " + m[7].str() + " " + m[8].str() + " " + m[9].str() + " " +
                          m[10].str() + (m[11].matched ? " blink" : ""));
    }
    return out;
}

TEST(ScreenSvg, ThePictureFitsTheGrid) {
    std::string svg = SmallScreen(3, 4).svg();
    EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u) << svg;
    EXPECT_NE(svg.find("width=\"40\" height=\"60\" viewBox=\"0 0 40 60\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("font-family=\"monospace\""), std::string::npos);
    EXPECT_NE(svg.find("xml:space=\"preserve\""), std::string::npos);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

TEST(ScreenSvg, ShapesOfSmallScreens) {
    const struct {
        const char* what;
        SmallScreen screen;
        std::vector<std::string> shapes;
    } cases[] = {
        {"a blank screen is its background alone", SmallScreen(2, 5), {"rect all 50 40 #0000aa"}},
        {"one run of text, its spaces inside kept",
         SmallScreen(1, 8).put(0, 1, "Ab c", 0x1f),
         {"rect all 80 20 #0000aa", "text 10 15 40 #ffffff Ab c"}},
        {"the characters the picture's language holds are escaped",
         SmallScreen(1, 6).put(0, 0, "<&>\"", 0x1e),
         {"rect all 60 20 #0000aa", "text 0 15 40 #ffff55 &lt;&amp;&gt;\""}},
        {"box lines and blocks as their glyphs",
         SmallScreen(1, 4).put(0, 0, "\xc9\xcd\xbb\xdb", 0x1f),
         {"rect all 40 20 #0000aa", "text 0 15 40 #ffffff \u2554\u2550\u2557\u2588"}},
        {"a new colour begins a new run; blanks between runs are in neither",
         SmallScreen(1, 10).put(0, 0, "Mon", 0x1f).put(0, 3, "  ", 0x1e).put(0, 5, "itor", 0x1e),
         {"rect all 100 20 #0000aa", "text 0 15 30 #ffffff Mon", "text 50 15 40 #ffff55 itor"}},
        {"blanks of another foreground join the run they lie in",
         SmallScreen(1, 5).put(0, 0, "a", 0x17).put(0, 1, " ", 0x1c).put(0, 2, "b", 0x17),
         {"rect all 50 20 #0000aa", "text 0 15 30 #aaaaaa a b"}},
        {"a run of another background is one rectangle; the text over it runs on",
         SmallScreen(2, 6).put(1, 1, "Ed", 0x71).put(1, 3, "it", 0x71).put(0, 0, "x", 0x17),
         {"rect all 60 40 #0000aa", "rect 10 20 40 20 #aaaaaa", "text 0 15 10 #aaaaaa x",
          "text 10 35 40 #0000aa Edit"}},
        {"the background most cells have is the picture's own",
         SmallScreen(1, 4, 0x70).put(0, 0, "H", 0x4e),
         {"rect all 40 20 #aaaaaa", "rect 0 0 10 20 #aa0000", "text 0 15 10 #ffff55 H"}},
        {"the blink bit blinks and is no background intensity",
         SmallScreen(1, 4, 0x07).put(0, 1, "!!", 0x8c),
         {"rect all 40 20 #000000", "text 10 15 20 #ff5555 !! blink"}},
        {"codes 0 and 255 are blank, the pictures of control codes are not",
         SmallScreen(1, 4, 0x07).put(0, 0, std::string("\0\xff\x01", 3), 0x0a),
         {"rect all 40 20 #000000", "text 20 15 10 #55ff55 \u263a"}},
        {"each of the sixteen colours",
         SmallScreen(1, 16, 0x07)
             .put(0, 0, "0123456789ABCDEF", 0x00)
             .put(0, 1, "1", 0x01)
             .put(0, 2, "2", 0x02)
             .put(0, 3, "3", 0x03)
             .put(0, 4, "4", 0x04)
             .put(0, 5, "5", 0x05)
             .put(0, 6, "6", 0x06)
             .put(0, 7, "7", 0x07)
             .put(0, 8, "8", 0x08)
             .put(0, 9, "9", 0x09)
             .put(0, 10, "A", 0x0a)
             .put(0, 11, "B", 0x0b)
             .put(0, 12, "C", 0x0c)
             .put(0, 13, "D", 0x0d)
             .put(0, 14, "E", 0x0e)
             .put(0, 15, "F", 0x0f),
         {"rect all 160 20 #000000", "text 0 15 10 #000000 0", "text 10 15 10 #0000aa 1", "text 20 15 10 #00aa00 2",
          "text 30 15 10 #00aaaa 3", "text 40 15 10 #aa0000 4", "text 50 15 10 #aa00aa 5", "text 60 15 10 #aa5500 6",
          "text 70 15 10 #aaaaaa 7", "text 80 15 10 #555555 8", "text 90 15 10 #5555ff 9", "text 100 15 10 #55ff55 A",
          "text 110 15 10 #55ffff B", "text 120 15 10 #ff5555 C", "text 130 15 10 #ff55ff D",
          "text 140 15 10 #ffff55 E", "text 150 15 10 #ffffff F"}},
    };
    for (const auto& c : cases) EXPECT_EQ(shapes(c.screen.svg()), c.shapes) << c.what << "\n" << c.screen.svg();
}

// Nothing but the shapes above: every tag of the picture is one the
// reader of shapes() knows, so no shape goes unchecked.
TEST(ScreenSvg, NoOtherShapes) {
    std::string svg = SmallScreen(2, 6).put(0, 0, "<a&b>", 0x9e).put(1, 2, "\xb0\xb1", 0x4f).svg();
    std::string rest = std::regex_replace(svg, std::regex("<rect [^>]*/>|<text [^>]*>|</text>|<animate [^>]*/>"), "");
    EXPECT_EQ(std::regex_replace(rest, std::regex("<\\?xml[^>]*>|<svg [^>]*>|</svg>"), "").find('<'), std::string::npos)
        << svg;
}

}  // namespace
