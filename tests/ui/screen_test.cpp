#include "ui/screen.h"

#include "tests/support/screen_helpers.h"
#include "tests/support/sim_fixture.h"

namespace {

class ScreenTest : public SimTest {};

TEST(ColourAttr, BlinkingForegroundsSetBit7) {
    const struct {
        int fg, bg, want;
    } cases[] = {{17, 1, 145} /* blinking blue on blue: 17 + 16 + 112 */,
                 {1, 7, 113},
                 {15, 0, 15},
                 {31, 7, 255},
                 {16, 0, 128},
                 {0, 7, 112}};
    for (auto c : cases) EXPECT_EQ(colourAttr(c.fg, c.bg), c.want) << c.fg << "," << c.bg;
}

// Box of 4 rows by 6 columns at (2, 3) on blue (background 1).
TEST_F(ScreenTest, DrawBoxCellsAndColoursPerStyle) {
    const int A = colourAttr(14, 1), LIGHT = colourAttr(15, 1), DARK = colourAttr(8, 1);
    const struct {
        BoxStyle style;
        BoxInterior interior;
        const char* top;
        const char* middle;
        const char* bottom;
        bool sunken;
        bool interiorBlanked;
    } cases[] = {
        {BoxStyle::SINGLE_RAISED, BoxInterior::BLANKED, "┌────┐", "│    │", "└────┘", false, true},
        {BoxStyle::DOUBLE_RAISED, BoxInterior::BLANKED, "╔════╗", "║    ║", "╚════╝", false, true},
        {BoxStyle::SINGLE_SUNKEN, BoxInterior::BLANKED, "┌────┐", "│    │", "└────┘", true, true},
        {BoxStyle::DOUBLE_SUNKEN, BoxInterior::BLANKED, "╔════╗", "║    ║", "╚════╝", true, true},
        {BoxStyle::SINGLE_RAISED, BoxInterior::KEPT, "┌────┐", "│xxxx│", "└────┘", false, false},
        {BoxStyle::DOUBLE_RAISED, BoxInterior::KEPT, "╔════╗", "║xxxx║", "╚════╝", false, false},
        {BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT, "┌────┐", "│xxxx│", "└────┘", true, false},
        {BoxStyle::DOUBLE_SUNKEN, BoxInterior::KEPT, "╔════╗", "║xxxx║", "╚════╝", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.top);
        SCOPED_TRACE(c.middle);
        fillScreen('x', 0x70);
        drawBox(2, 3, 4, 6, A, c.style, c.interior);
        EXPECT_EQ(screenCells(2, 3, 6), c.top);
        EXPECT_EQ(screenCells(3, 3, 6), c.middle);
        EXPECT_EQ(screenCells(4, 3, 6), c.middle);
        EXPECT_EQ(screenCells(5, 3, 6), c.bottom);
        EXPECT_EQ(screenCells(2, 2, 1), "x");
        EXPECT_EQ(screenCells(6, 3, 1), "x");
        int topLeft = c.sunken ? DARK : LIGHT, bottomRight = c.sunken ? LIGHT : DARK;
        // Top and left edges in one colour, right and bottom in the other.
        for (int col = 3; col <= 7; ++col) EXPECT_EQ(attrAt(2, col), topLeft) << col;
        for (int row = 2; row <= 5; ++row) EXPECT_EQ(attrAt(row, 3), topLeft) << row;
        for (int row = 2; row <= 5; ++row) EXPECT_EQ(attrAt(row, 8), bottomRight) << row;
        for (int col = 4; col <= 8; ++col) EXPECT_EQ(attrAt(5, col), bottomRight) << col;
        EXPECT_EQ(attrAt(3, 4), c.interiorBlanked ? A : 0x70);
    }
}

TEST_F(ScreenTest, DrawBoxOnBlackUsesGreyForTheLightEdges) {
    drawBox(1, 1, 3, 3, colourAttr(1, 0), BoxStyle::SINGLE_RAISED, BoxInterior::BLANKED);
    EXPECT_EQ(attrAt(1, 1), colourAttr(7, 0));
    EXPECT_EQ(attrAt(3, 3), colourAttr(8, 0));
}

TEST_F(ScreenTest, DrawBoxOfHeightOrWidthTwoDrawsNothing) {
    std::string untouched;
    for (int r = 0; r < 25; ++r) untouched += std::string(80, 'x') + "\n";
    for (auto [h, w] : {std::pair{2, 6}, {6, 2}, {1, 1}}) {
        fillScreen('x', 0x07);
        drawBox(2, 2, h, w, 0x17, BoxStyle::SINGLE_RAISED, BoxInterior::BLANKED);
        EXPECT_EQ(sim->screenText(), untouched) << h << "x" << w;
    }
}

TEST_F(ScreenTest, ThinFrameBrightEdgesAndHeightTwo) {
    const int A = colourAttr(1, 7), BRIGHT = colourAttr(15, 7);
    fillScreen('x', 0x07);
    drawThinFrame(2, 2, 3, 5, A, true);
    EXPECT_EQ(screenCells(2, 2, 5), "┌───┐");
    EXPECT_EQ(screenCells(3, 2, 5), "│xxx│");
    EXPECT_EQ(screenCells(4, 2, 5), "└───┘");
    const struct {
        int row, col, attr;
    } colours[] = {{2, 2, A},      {2, 4, A},      {3, 2, A},      {4, 2, A},
                   {2, 6, BRIGHT}, {3, 6, BRIGHT}, {4, 6, BRIGHT}, {4, 4, BRIGHT}};
    for (auto c : colours) EXPECT_EQ(attrAt(c.row, c.col), c.attr) << c.row << "," << c.col;

    fillScreen('x', 0x07);
    drawThinFrame(2, 2, 2, 4, A, false);
    EXPECT_EQ(screenCells(2, 2, 4), "┌──┐");
    EXPECT_EQ(screenCells(3, 2, 4), "└──┘");
    EXPECT_EQ(attrAt(3, 5), A);

    fillScreen('x', 0x07);
    drawThinFrame(2, 2, 1, 4, A, false);
    EXPECT_EQ(screenCells(2, 2, 4), "xxxx");
}

TEST_F(ScreenTest, CentreTextPositions) {
    const struct {
        int left, right;
        std::string text;
        int wantCol;
    } cases[] = {
        {1, 80, "ABCD", 38},
        {1, 80, std::string(54, 'z'), 13},
        {34, 47, "Configure", 36},
        {200, 100, "ab", 21},  // the column sum is taken modulo 256
    };
    for (const auto& c : cases) {
        fillScreen(' ', 0x07);
        centreText(5, c.left, c.right, c.text, 0x1e);
        EXPECT_EQ(screenCells(5, c.wantCol, static_cast<int>(c.text.size())), c.text) << c.text;
        EXPECT_EQ(screenCells(5, c.wantCol - 1, 1), " ") << c.text;
        EXPECT_EQ(attrAt(5, c.wantCol), 0x1e);
    }
}

TEST_F(ScreenTest, PrintAtRunsOnIntoTheNextRowAndStopsAtTheEndOfTheScreen) {
    fillScreen(' ', 0x07);
    printAt(3, 78, "abcde", 0x1f);
    EXPECT_EQ(screenCells(3, 78, 3), "abc");
    EXPECT_EQ(screenCells(4, 1, 2), "de");
    printAt(25, 79, "xyz", 0x1f);  // the cell after the screen is dropped
    EXPECT_EQ(screenCells(25, 79, 2), "xy");
    printAt(1, 1, "", 0x1f);
    EXPECT_EQ(screenCells(1, 1, 1), " ");
    EXPECT_EQ(attrAt(1, 1), 0x07);
}

TEST_F(ScreenTest, FillRecolourSaveAndRestore) {
    fillScreen('.', 0x07);
    fillRect(2, 3, 2, 4, 'a', 0x1e);
    EXPECT_EQ(screenCells(1, 3, 4), "....");
    EXPECT_EQ(screenCells(2, 2, 6), ".aaaa.");
    EXPECT_EQ(screenCells(3, 2, 6), ".aaaa.");
    recolourRect(3, 4, 1, 2, 0x4f);
    EXPECT_EQ(screenCells(3, 4, 2), "aa");
    EXPECT_EQ(attrAt(3, 4), 0x4f);
    EXPECT_EQ(attrAt(3, 6), 0x1e);

    RectBuffer saved;
    saveRect(2, 2, 2, 6, saved);
    fillRect(1, 1, 25, 80, ' ', 0x07);
    restoreRect(10, 20, 2, 6, saved);
    EXPECT_EQ(screenCells(10, 20, 6), ".aaaa.");
    EXPECT_EQ(screenCells(11, 20, 6), ".aaaa.");
    EXPECT_EQ(attrAt(11, 22), 0x4f);
    EXPECT_EQ(attrAt(11, 24), 0x1e);

    RectBuffer whole;
    saveRect(1, 1, 25, 80, whole);  // the whole screen fits in one buffer
    EXPECT_EQ(whole.height * whole.width * 2, 4000);
}

}  // namespace
