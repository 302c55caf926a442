// Terminals with no colours: how a cell that differs from the screen's
// normal text stays visible, on pairs of attributes the menus draw.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/terminal_style.h"

namespace {

std::string look(const CellStyle& s) {
    std::string out;
    if (s.reverse) out += " reverse";
    if (s.underline) out += " underline";
    if (s.bold) out += " bold";
    if (s.blink) out += " blink";
    return out.empty() ? "plain" : out.substr(1);
}

TEST(MonoStyle, CellsThatDifferFromTheNormalText) {
    const struct {
        const char* what;
        uint8_t attribute, normal, code;
        const char* look;
    } cases[] = {
        {"normal text (blue on grey)", 0x71, 0x71, 'C', "plain"},
        {"normal text of the DOS screen", 0x07, 0x07, 'C', "plain"},
        {"a hot key: white on the menu's grey", 0x7f, 0x71, 'C', "underline bold"},
        {"a hot key: dark grey on white-on-blue menus", 0x18, 0x1f, 'M', "underline"},
        {"a dimmed panel's text", 0x78, 0x71, 'F', "underline bold"},
        {"a field being edited (grey on blue in a blue-on-grey menu)", 0x17, 0x71, 'D', "reverse"},
        {"a blank of a field being edited", 0x17, 0x71, ' ', "reverse"},
        {"a field's fill character", 0x17, 0x71, '#', "reverse"},
        {"a reversed item with a bright foreground", 0x1f, 0x71, 'x', "reverse"},
        {"a frame's dark edge", 0x78, 0x71, 0xc4, "plain"},
        {"a frame's bright edge", 0x7f, 0x71, 0xcd, "plain"},
        {"a block", 0x7f, 0x71, 0xdb, "plain"},
        {"a blank in another foreground", 0x7f, 0x71, ' ', "plain"},
        {"the blank code 255 in another foreground", 0x7f, 0x71, 0xff, "plain"},
        {"a small square, no frame glyph", 0x7f, 0x71, 0xfe, "underline bold"},
        {"a bright foreground where the normal one is bright too", 0x1e, 0x1f, 'x', "underline"},
        {"the blink bit is no background", 0xf1, 0x71, 'x', "blink"},
        {"blinking text on another background", 0x8f, 0x71, 'x', "reverse blink"},
    };
    for (const auto& c : cases) EXPECT_EQ(look(monoStyle(c.attribute, c.normal, c.code)), c.look) << c.what;
}

TEST(MonoStyle, TheNormalTextIsWhatMostCellsHave) {
    dos::VideoCell cells[dos::SCREEN_ROWS * dos::SCREEN_COLS];
    for (auto& c : cells) c = {' ', 0x71};
    for (int i = 0; i < 900; ++i) cells[i].attr = 0x17;
    EXPECT_EQ(normalAttribute(cells), 0x71);
    for (int i = 900; i < 1000; ++i) cells[i].attr = 0x17;  // 1000 each: the lower one
    EXPECT_EQ(normalAttribute(cells), 0x17);
    for (auto& c : cells) c.attr = 0x07;
    EXPECT_EQ(normalAttribute(cells), 0x07);
}

TEST(MonoStyle, WithoutColoursCellStyleIsThatOfTheDosScreen) {
    for (int attr = 0; attr < 256; ++attr) {
        CellStyle s = cellStyle(static_cast<uint8_t>(attr), ColourMode::MONO);
        EXPECT_EQ(look(s), look(monoStyle(static_cast<uint8_t>(attr), 0x07, 'A'))) << attr;
        EXPECT_EQ(s.pair, 0) << attr;
    }
}

}  // namespace
