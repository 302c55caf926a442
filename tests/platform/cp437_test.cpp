#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/linux/key_decoder.h"
#include "platform/linux/terminal_style.h"

namespace {

// Decodes one UTF-8 character; -1 when the text is not exactly one well-formed character.
long decodeOne(const std::string& s) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.size() == 1 && b(0) < 0x80) return b(0);
    if (s.size() == 2 && b(0) >= 0xC2 && b(0) <= 0xDF && (b(1) & 0xC0) == 0x80)
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if (s.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
        long cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        return cp >= 0x800 ? cp : -1;
    }
    return -1;
}

bool isControl(long cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

TEST(Cp437, EveryCodeIsOnePrintableCharacter) {
    std::set<long> seen;
    for (int code = 0; code < 256; ++code) {
        std::string glyph = cp437Glyph(static_cast<unsigned char>(code));
        long cp = decodeOne(glyph);
        ASSERT_GE(cp, 0) << code;
        EXPECT_FALSE(isControl(cp)) << code;
        EXPECT_EQ(static_cast<long>(cp437CodePoint(static_cast<unsigned char>(code))), cp) << code;
        EXPECT_EQ(static_cast<long>(cellGlyph(static_cast<unsigned char>(code))), cp) << code;
        // Only 0, 32 and 255 are blanks; every other code has a glyph of its own.
        if (code != 0 && code != 32 && code != 255) {
            EXPECT_TRUE(seen.insert(cp).second) << code;
        }
    }
}

TEST(Cp437, KnownGlyphs) {
    const std::pair<int, const char*> cases[] = {
        {0, " "},    {1, "☺"},    {2, "☻"},    {3, "♥"},        {7, "•"},    {10, "◙"},   {13, "♪"},
        {16, "►"},   {17, "◄"},   {27, "←"},   {31, "▼"},       {'A', "A"},  {127, "⌂"},  {128, "Ç"},
        {130, "é"},  {0xB3, "│"}, {0xBA, "║"}, {0xC4, "─"},     {0xC9, "╔"}, {0xD2, "╥"}, {0xDB, "█"},
        {0xE1, "ß"}, {0xFA, "·"}, {0xFE, "■"}, {255, "\u00a0"},
    };
    for (auto [code, glyph] : cases) EXPECT_STREQ(cp437Glyph(static_cast<unsigned char>(code)), glyph) << code;
}

TEST(Cp437, TypedCharactersComeBackAsTheirCodes) {
    for (int code = 128; code < 255; ++code)
        EXPECT_EQ(cp437FromUnicode(cp437CodePoint(static_cast<unsigned char>(code))), code) << code;
    EXPECT_EQ(cp437FromUnicode('a'), 'a');
    EXPECT_EQ(cp437FromUnicode(0x20AC), -1);  // the euro sign is not in the code page
    EXPECT_EQ(cp437FromUnicode(0x263A), -1);  // nor can a picture be typed as a control code
}

TEST(ConsoleText, NoByteOfProgramTextIsAControlCharacter) {
    std::string all;
    for (int code = 0; code < 256; ++code) all += static_cast<char>(code);
    std::string out = consoleText(all);
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(out[i]);
        if (b == '\n' || b == '\r') continue;  // line ends stay line ends
        EXPECT_FALSE(b < 0x20 || b == 0x7F) << "byte " << static_cast<int>(b) << " at " << i;
    }
    EXPECT_EQ(consoleText("a\x1b[2Jb\n"), "a←[2Jb\n");
}

TEST(CellStyle, PairsAndAttributesForEveryAttributeByte) {
    const struct {
        ColourMode mode;
        int pairs;
    } modes[] = {{ColourMode::SIXTEEN, 128}, {ColourMode::EIGHT, 64}};
    static const int TERMINAL[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // black blue green cyan red magenta brown grey
    for (auto m : modes) {
        for (int attr = 0; attr < 256; ++attr) {
            CellStyle s = cellStyle(static_cast<uint8_t>(attr), m.mode);
            ASSERT_GE(s.pair, 0);
            ASSERT_LT(s.pair, m.pairs);
            int fg, bg;
            pairColours(s.pair, m.mode, fg, bg);
            int pcFg = attr & 15, pcBg = (attr >> 4) & 7;
            EXPECT_EQ(bg, TERMINAL[pcBg]) << attr;
            if (m.mode == ColourMode::SIXTEEN) {
                EXPECT_EQ(fg, TERMINAL[pcFg & 7] + (pcFg > 7 ? 8 : 0)) << attr;
                EXPECT_FALSE(s.bold);
            } else {
                EXPECT_EQ(fg, TERMINAL[pcFg & 7]) << attr;
                EXPECT_EQ(s.bold, pcFg > 7) << attr;  // bright as bold on eight colours
            }
            EXPECT_EQ(s.blink, (attr & 0x80) != 0);
        }
        int fg, bg;
        pairColours(0, m.mode, fg, bg);  // the terminal's own pair is grey on black
        EXPECT_EQ(fg, 7);
        EXPECT_EQ(bg, 0);
    }
    EXPECT_TRUE(cellStyle(0x70, ColourMode::MONO).reverse);
    EXPECT_FALSE(cellStyle(0x07, ColourMode::MONO).reverse);
}

}  // namespace
