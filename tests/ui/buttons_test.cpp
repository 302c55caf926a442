#include "ui/buttons.h"

#include <functional>
#include <vector>

#include "platform/keys.h"
#include "tests/support/screen_helpers.h"
#include "tests/support/sim_fixture.h"
#include "ui/screen.h"

namespace {

class ButtonTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        fillScreen(' ', A);
        buttonTable.count = 0;
        mousePresent = false;
    }
    void startWithMouse() {
        SimPlatform::Config config;
        config.mouse = true;
        start(config);
        fillScreen(' ', A);
        buttonTable.count = 0;
        mousePresent = mouseInit(1, 1, 25, 80);
    }
    // The main menu's first two buttons.
    void menuButtons() {
        createButton(8, 0, "C|Configure", Placement::CENTRED, false);
        createButton(12, 0, "M|Begin|Monitoring", Placement::CENTRED, false);
    }
    const int A = colourAttr(1, 7);
};

TEST_F(ButtonTest, ConfigureCentredAtRow8) {
    EXPECT_EQ(createButton(8, 0, "C|Configure", Placement::CENTRED, false), 1);
    const Button& b = buttonTable.entry[1];
    EXPECT_EQ(b.topRow, 8);
    EXPECT_EQ(b.leftCol, 34);
    EXPECT_EQ(b.height, 3);
    EXPECT_EQ(b.width, 13);
    EXPECT_EQ(b.hotKey, 'C');
    EXPECT_EQ(screenCells(8, 33, 15), " ╔═══════════╗ ");
    EXPECT_EQ(screenCells(9, 33, 15), " ║ Configure ║ ");
    EXPECT_EQ(screenCells(10, 33, 15), " ╚═══════════╝ ");
    EXPECT_EQ(attrAt(9, 36), colourAttr(15, 7));
    EXPECT_EQ(attrAt(9, 37), A);
    EXPECT_EQ(attrAt(8, 34), colourAttr(15, 7));  // raised: light top and left
    EXPECT_EQ(attrAt(10, 46), colourAttr(8, 7));
}

TEST_F(ButtonTest, GeometryPlacementAndHotKeyHighlight) {
    const struct {
        const char* text;
        int row, col;
        Placement placement;
        int top, left, height, width, hotKey;
        int hotRow, hotCol;  // 0: nothing highlighted
    } cases[] = {
        {"M|Begin|Monitoring", 12, 0, Placement::CENTRED, 12, 33, 4, 14, 'M', 14, 35},
        {"D|Return|To DOS", 17, 0, Placement::CENTRED, 17, 35, 4, 10, 'D', 19, 40},
        // the first A on the line, upper-cased
        {"A|Call Again", 3, 5, Placement::AT_COLUMN, 3, 5, 3, 14, 'A', 4, 8},
        // pulled in from the right edge; W in the later word
        {"W|Set Wake", 2, 75, Placement::AT_COLUMN, 2, 69, 3, 12, 'W', 3, 75},
        // ends left of column 20, moved up to end on row 25
        {"X|a|b|c", 24, 20, Placement::LEFT_OF_COLUMN, 21, 15, 5, 5, 'X', 0, 0},
        // not left of column 1; the hot key upper-cased
        {"q|Quit", 5, 3, Placement::LEFT_OF_COLUMN, 5, 1, 3, 8, 'Q', 6, 3},
        // a leading blank: no hot key
        {" |Status", 5, 10, Placement::AT_COLUMN, 5, 10, 3, 10, 255, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fillScreen(' ', A);
        buttonTable.count = 0;
        createButton(c.row, c.col, c.text, c.placement, false);
        const Button& b = buttonTable.entry[1];
        EXPECT_EQ(b.topRow, c.top);
        EXPECT_EQ(b.leftCol, c.left);
        EXPECT_EQ(b.height, c.height);
        EXPECT_EQ(b.width, c.width);
        EXPECT_EQ(b.hotKey, c.hotKey);
        EXPECT_EQ(screenCells(c.top, c.left, 1), "╔");
        EXPECT_EQ(screenCells(c.top + c.height - 1, c.left + c.width - 1, 1), "╝");
        for (int r = c.top + 1; r < c.top + c.height - 1; ++r)
            for (int col = c.left + 1; col < c.left + c.width - 1; ++col) {
                bool hot = r == c.hotRow && col == c.hotCol;
                EXPECT_EQ(attrAt(r, col), hot ? colourAttr(15, 7) : A) << r << "," << col;
            }
    }
}

TEST_F(ButtonTest, AttributeComesFromTheScreenAndAWhiteHotKeyTurnsGrey) {
    fillRect(1, 1, 25, 80, ' ', colourAttr(15, 1));
    createButton(3, 3, "G|Go", Placement::AT_COLUMN, true);
    EXPECT_EQ(buttonTable.entry[1].attribute, colourAttr(15, 1));
    EXPECT_EQ(attrAt(4, 5), colourAttr(8, 1));
    EXPECT_EQ(screenCells(3, 5, 1), "1");  // the number on the top border
}

TEST_F(ButtonTest, LineAlignments) {
    createButton(5, 10, "X|1234567890", Placement::AT_COLUMN, false);  // width 14, columns 10..23
    const struct {
        Alignment alignment;
        const char* text;
        int col;
    } cases[] = {
        {Alignment::LEFT, "ab", 12},
        {Alignment::CENTRE, "ab", 16},
        {Alignment::RIGHT, "ab", 20},  // one blank before the border
    };
    for (auto c : cases) {
        fillRect(6, 11, 1, 12, ' ', A);
        setButtonLine(1, 1, c.alignment, c.text);
        EXPECT_EQ(screenCells(6, c.col - 1, 4), " ab ") << c.col;
    }
    fillRect(6, 11, 1, 12, ' ', A);
    setButtonLine(1, 1, Alignment::CENTRE, "abcdefghijklmnopqrstuvwxyz");  // cut to 12
    EXPECT_EQ(screenCells(6, 10, 14), "║abcdefghijkl║");
}

TEST_F(ButtonTest, HitTestFollowsTheFrameCharacters) {
    startWithMouse();
    menuButtons();
    const struct {
        int row, col, want;
        const char* where;
    } cases[] = {
        {9, 34, 1, "left border"},    {9, 40, 1, "inside"},          {8, 40, 0, "top border"},
        {10, 40, 0, "bottom border"}, {9, 46, 0, "right border"},    {9, 50, 0, "right of it"},
        {9, 20, 0, "left of it"},     {14, 33, 2, "second button"},  {13, 45, 2, "second, inside"},
        {11, 40, 0, "between them"},  {15, 40, 0, "second, bottom"},
    };
    for (auto c : cases) {
        sim->moveMouse(c.row, c.col);
        EXPECT_EQ(mouseHitTest(), c.want) << c.where;
    }
}

TEST_F(ButtonTest, WaitForButtonByHotKeyOrClick) {
    startWithMouse();
    using Input = std::function<void(SimPlatform&)>;
    auto key = [](int code) { return Input([code](SimPlatform& s) { s.typeKey(code, "k"); }); };
    auto click = [](int row, int col) { return Input([row, col](SimPlatform& s) { s.click(row, col); }); };
    const struct {
        const char* name;
        std::vector<Input> inputs;
        int want;
    } cases[] = {
        {"a letter that is no hot key, an extended key, then M", {key('x'), key(keys::F1), key('m')}, 2},
        {"a lower-case hot key", {key('c')}, 1},
        {"no key matches the button without a hot key", {key(' '), key(255), key('d')}, 3},
        {"a click on a right border, then inside", {click(9, 46), click(9, 40)}, 1},
        {"a click on a top border, then a hot key", {click(8, 40), key('M')}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fillScreen(' ', A);
        buttonTable.count = 0;
        menuButtons();
        createButton(17, 0, "D|Return|To DOS", Placement::CENTRED, false);
        createButton(21, 0, " |Status", Placement::CENTRED, false);
        long long t = sim->now();
        for (const auto& input : c.inputs) sim->at(t += 50000, [&, input] { input(*sim); });
        bool shownWhileWaiting = false;
        sim->at(t - 25000, [&] { shownWhileWaiting = sim->mouseVisible(); });
        EXPECT_EQ(waitForButton(), c.want);
        EXPECT_TRUE(shownWhileWaiting);
        EXPECT_FALSE(sim->mouseVisible());
        EXPECT_EQ(sim->keysWaiting(), 0);
    }
}

TEST_F(ButtonTest, PressShowsTheSunkenFrameBetweenTheTwoClicks) {
    menuButtons();
    std::string during;
    sim->at(sim->now() + 30000, [&] { during = screenCells(8, 34, 13); });
    std::string before = transcriptText();
    pressButton(1, true);
    auto tones = tonesIn(transcriptText().substr(before.size()));
    ASSERT_EQ(tones.size(), 2u);
    EXPECT_EQ(tones[0].frequency, 440);
    EXPECT_EQ(tones[1].frequency, 523);
    EXPECT_NEAR(tones[0].ticks, 0.025 * 0.75 * dos::TICKS_PER_SECOND, 1e-3);  // staccato sixty-fourth
    EXPECT_EQ(during, "┌───────────┐");
    EXPECT_EQ(screenCells(8, 34, 13), "╔═1═════════╗");
    EXPECT_EQ(screenCells(9, 34, 13), "║ Configure ║");
    EXPECT_EQ(attrAt(9, 36), colourAttr(15, 7));  // the interior is untouched

    pressDown(2, false);
    EXPECT_EQ(screenCells(12, 33, 3), "┌──");
    EXPECT_EQ(attrAt(12, 33), colourAttr(8, 7));
    pressRelease(2, false);
    EXPECT_EQ(screenCells(12, 33, 3), "╔══");
    EXPECT_EQ(attrAt(12, 33), colourAttr(15, 7));
}

TEST_F(ButtonTest, DeleteBlanksTheButtonAndMovesTheLaterOnesDown) {
    menuButtons();
    createButton(17, 0, "D|Return|To DOS", Placement::CENTRED, false);
    deleteButton(2);
    EXPECT_EQ(buttonTable.count, 2);
    EXPECT_EQ(buttonTable.entry[2].topRow, 17);
    EXPECT_EQ(buttonTable.entry[2].hotKey, 'D');
    for (int r = 12; r <= 15; ++r) EXPECT_EQ(screenCells(r, 33, 14), std::string(14, ' ')) << r;
    EXPECT_EQ(screenCells(8, 34, 1), "╔");
}

TEST_F(ButtonTest, MouseDriverHelpers) {
    EXPECT_FALSE(mouseInit(3, 2, 21, 68));  // no driver
    EXPECT_FALSE(mousePresent);

    startWithMouse();
    EXPECT_TRUE(mouseInit(3, 2, 21, 68));
    int row, col, buttons;
    const struct { int row, col, wantRow, wantCol; } clamps[] = {{25, 80, 23, 69}, {1, 1, 3, 2}, {10, 10, 10, 10}};
    for (auto c : clamps) {
        sim->moveMouse(c.row, c.col);
        pointerPosition(row, col, buttons);
        EXPECT_EQ(row, c.wantRow);
        EXPECT_EQ(col, c.wantCol);
    }

    pointerMoved();
    EXPECT_FALSE(pointerMoved());
    sim->moveMouse(11, 9);  // one row down, one column left: the counts cancel out
    EXPECT_TRUE(pointerMoved());
    EXPECT_FALSE(pointerMoved());

    EXPECT_FALSE(buttonPressedSince(0));
    sim->click(5, 5);
    EXPECT_FALSE(buttonPressedSince(1));
    EXPECT_TRUE(buttonPressedSince(0));
    EXPECT_FALSE(buttonPressedSince(0));  // the query resets the count
}

}  // namespace
