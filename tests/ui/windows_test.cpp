#include <initializer_list>
#include <vector>

#include "base/runtime_error.h"
#include "tests/support/screen_helpers.h"
#include "tests/support/sim_fixture.h"
#include "ui/screen.h"

namespace {

void setLines(std::initializer_list<std::string> lines) {
    int i = 0;
    for (const auto& line : lines) titleLines[++i] = line;
    titleLines[i + 1].clear();
}

std::vector<dos::VideoCell> videoCopy() {
    return {dos::videoMemory(), dos::videoMemory() + dos::SCREEN_ROWS * dos::SCREEN_COLS};
}

class WindowTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        resetWindows();
        fillScreen(' ', A);
    }
    const int A = colourAttr(1, 7);
};

TEST_F(WindowTest, PaddingOfEachAlignmentIncludingTheCentredLineTwoBlanksShort) {
    setLines({"\\0123456789", "\\ab", "/ab", " x", "|ab", "|abc", "|abcd", "|abcde"});
    openTitleWindow(4, 30, A, false);
    const WindowLevel& w = windowStack.entry[1];
    EXPECT_EQ(windowLevel(), 1);
    EXPECT_EQ(w.height, 10);
    EXPECT_EQ(w.width, 12);
    const char* want[] = {"0123456789", "ab        ", "        ab", " x        ",
                          "    ab    ",  // free 8: 4 and 4
                          "   abc    ",  // free 7: 3, and one more on the right
                          "  abcd  ",    // free 6: 2.5 rounds to 2 on each side, two blanks short
                          "  abcde   "};
    ASSERT_EQ(w.lineCount, 8);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(w.lines[i], want[i - 1]) << i;

    // On screen the short line ends two columns before the right border.
    fillScreen('x', A);
    revealWindow(1, Roll::DOWNWARD);
    EXPECT_EQ(screenCells(11, 30, 12), "│  abcd    │");
    EXPECT_EQ(screenCells(10, 30, 12), "│   abc    │");
}

TEST_F(WindowTest, OpeningDrawsTheDarkFrameAndLeavesTheTextHidden) {
    fillScreen('x', A);
    setLines({"|Hello"});
    openTitleWindow(2, 3, A, false);
    EXPECT_EQ(screenCells(2, 3, 7), "┌─────┐");
    EXPECT_EQ(screenCells(3, 3, 7), "│xxxxx│");  // without the animation the interior is untouched
    EXPECT_EQ(screenCells(4, 3, 7), "└─────┘");
    EXPECT_EQ(attrAt(2, 3), colourAttr(0, 7));
    EXPECT_EQ(attrAt(4, 9), colourAttr(0, 7));
    EXPECT_FALSE(windowStack.entry[1].revealed);
}

TEST_F(WindowTest, OpeningAnimationGrowsTheTopLineFromTheMiddleThenTheBoxDownward) {
    fillScreen('x', A);
    setLines({"|line one", "|line two", "|line three"});
    std::vector<dos::VideoCell> early;
    long long start = sim->now();
    sim->at(start + 70000, [&] { early = videoCopy(); });  // a few 0.03 s steps in
    openTitleWindow(5, 10, A, true);
    ASSERT_FALSE(early.empty());
    // Width 12: the run is centred on column 16 and has not reached the corners yet.
    auto at = [&](int row, int col) { return early[static_cast<size_t>((row - 1) * 80 + col - 1)].ch; };
    EXPECT_EQ(at(5, 16), 0xC4);
    EXPECT_EQ(at(5, 11), 'x');
    EXPECT_EQ(at(5, 10), 'x');
    EXPECT_GT(sim->now() - start, 3 * 50000);  // three rows at 0.05 s each
    EXPECT_EQ(screenCells(5, 10, 13), "┌──────────┐x");
    EXPECT_EQ(screenCells(6, 10, 13), "│          │x");  // the animation blanks the interior
    EXPECT_EQ(screenCells(9, 10, 13), "└──────────┘x");
    EXPECT_EQ(attrAt(9, 21), colourAttr(0, 7));
}

// Five text lines of 20 letters at (5, 10): height 7, width 22.
class RollTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        setLines({"\\AAAAAAAAAAAAAAAAAAAA", "\\BBBBBBBBBBBBBBBBBBBB", "\\CCCCCCCCCCCCCCCCCCCC",
                  "\\DDDDDDDDDDDDDDDDDDDD", "\\EEEEEEEEEEEEEEEEEEEE"});
        openTitleWindow(5, 10, A, false);
    }
    static constexpr int TOP = 5, LEFT = 10, HEIGHT = 7, WIDTH = 22;
};

TEST_F(RollTest, EachEffectRollsItsWayWithItsClicksAndEndsWithTheBrightFrame) {
    const struct {
        Roll effect;
        bool horizontal;  // the roll is a row (downward, upward) or a column
        bool forward;     // down or rightward
        int clicks;
        double seconds;  // calibration 6000: 0.06 s per row, 6 ms per column, plus the clicks
    } cases[] = {
        {Roll::DOWNWARD, true, true, HEIGHT, HEIGHT * 0.0655},
        {Roll::UPWARD, true, false, HEIGHT, HEIGHT * 0.0655},
        {Roll::RIGHTWARD, false, true, 8, WIDTH * 0.006 + 8 * 0.0055},
        {Roll::LEFTWARD, false, false, 8, WIDTH * 0.006 + 8 * 0.0055},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.effect));
        fillRect(TOP + 1, LEFT + 1, HEIGHT - 2, WIDTH - 2, ' ', A);
        std::vector<dos::VideoCell> middle;
        long long start = sim->now();
        sim->at(start + static_cast<long long>(c.seconds * 1e6 / 2), [&] { middle = videoCopy(); });
        std::string before = transcriptText();
        revealWindow(1, c.effect);
        double took = (sim->now() - start) / 1e6;
        EXPECT_NEAR(took, c.seconds, 0.02);
        std::string clicks = transcriptText().substr(before.size());
        EXPECT_EQ(countLines(clicks, "TONE"), 2 * c.clicks);
        auto tones = tonesIn(clicks);
        ASSERT_FALSE(tones.empty());
        EXPECT_EQ(tones[0].frequency, 300);
        EXPECT_EQ(tones[1].frequency, 200);
        EXPECT_DOUBLE_EQ(tones[1].ticks, 0.05);

        // Half-way: the roll is in the middle, text behind it, blanks ahead of it.
        ASSERT_FALSE(middle.empty());
        auto ch = [&](int row, int col) { return middle[static_cast<size_t>((row - 1) * 80 + col - 1)].ch; };
        if (c.horizontal) {
            int roll = 0;
            for (int r = TOP; r < TOP + HEIGHT; ++r)
                if (ch(r, LEFT) == 0xC6 && ch(r, LEFT + WIDTH - 1) == 0xB5 && ch(r, LEFT + 1) == 0xCD) roll = r;
            ASSERT_GT(roll, TOP);
            ASSERT_LT(roll, TOP + HEIGHT - 1);
            for (int r = TOP + 1; r < TOP + HEIGHT - 1; ++r) {
                if (r == roll) continue;
                bool behind = c.forward ? r < roll : r > roll;
                EXPECT_EQ(ch(r, LEFT + 5), behind ? 'A' + (r - TOP - 1) : ' ') << r;
            }
        } else {
            int roll = 0;
            for (int col = LEFT; col < LEFT + WIDTH; ++col)
                if (ch(TOP, col) == 0xD2 && ch(TOP + 1, col) == 0xBA && ch(TOP + HEIGHT - 1, col) == 0xD0) roll = col;
            ASSERT_GT(roll, LEFT);
            ASSERT_LT(roll, LEFT + WIDTH - 1);
            for (int col = LEFT + 1; col < LEFT + WIDTH - 1; ++col) {
                if (col == roll) continue;
                bool behind = c.forward ? col < roll : col > roll;
                EXPECT_EQ(ch(TOP + 2, col), behind ? 'B' : ' ') << col;
            }
        }

        // The end: every line shown, the frame bright on its bottom and right.
        for (int i = 0; i < 5; ++i) EXPECT_EQ(screenCells(TOP + 1 + i, LEFT + 1, 20), std::string(20, 'A' + i));
        EXPECT_EQ(screenCells(TOP, LEFT, 1), "┌");
        EXPECT_EQ(screenCells(TOP + HEIGHT - 1, LEFT + WIDTH - 1, 1), "┘");
        EXPECT_EQ(attrAt(TOP, LEFT), A);
        EXPECT_EQ(attrAt(TOP + HEIGHT - 1, LEFT + 3), colourAttr(15, 7));
        EXPECT_EQ(attrAt(TOP + 3, LEFT + WIDTH - 1), colourAttr(15, 7));
        EXPECT_EQ(attrAt(TOP + 3, LEFT + 3), A);
        EXPECT_TRUE(windowStack.entry[1].revealed);
    }
}

TEST_F(RollTest, ConcealLeavesTheWindowEmptyWithTheSameClicks) {
    for (Roll effect : {Roll::DOWNWARD, Roll::UPWARD, Roll::RIGHTWARD, Roll::LEFTWARD}) {
        SCOPED_TRACE(static_cast<int>(effect));
        revealWindow(1, effect);
        std::string before = transcriptText();
        concealWindow(1, effect);
        int clicks = effect == Roll::DOWNWARD || effect == Roll::UPWARD ? HEIGHT : 8;
        EXPECT_EQ(countLines(transcriptText().substr(before.size()), "TONE"), 2 * clicks);
        for (int r = TOP; r < TOP + HEIGHT; ++r) EXPECT_EQ(screenCells(r, LEFT, WIDTH), std::string(WIDTH, ' ')) << r;
        EXPECT_EQ(attrAt(TOP, LEFT), A);
        EXPECT_FALSE(windowStack.entry[1].revealed);
    }
}

TEST_F(RollTest, NewTextKeepsTheWidthTakesItsOwnHeightAndIsCutToFit) {
    setLines({"|one", "\\" + std::string(30, 'w')});
    setWindowText(1);
    const WindowLevel& w = windowStack.entry[1];
    EXPECT_EQ(w.width, WIDTH);
    EXPECT_EQ(w.height, 4);
    EXPECT_EQ(w.lines[1], "        one         ");
    EXPECT_EQ(w.lines[2], std::string(20, 'w'));
    EXPECT_EQ(screenCells(TOP + 1, LEFT + 1, 3), "   ");  // not redrawn until revealed
    revealWindow(1, Roll::RIGHTWARD);
    EXPECT_EQ(screenCells(TOP + 1, LEFT + 9, 3), "one");
    EXPECT_EQ(
        screenCells(TOP + 3, LEFT, WIDTH), "└" + [] {
            std::string s;
            for (int i = 0; i < WIDTH - 2; ++i) s += "─";
            return s;
        }() + "┘");
}

TEST_F(WindowTest, StackHoldsTenLevelsAndCloseBlanksAndLowers) {
    setLines({"|x"});
    for (int i = 1; i <= MAX_WINDOWS; ++i) openTitleWindow(i, 2 * i, A, false);
    EXPECT_EQ(windowLevel(), 10);
    try {
        openTitleWindow(1, 1, A, false);
        ADD_FAILURE() << "an eleventh window opened";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, 9);
    }
    EXPECT_EQ(windowLevel(), 10);
    closeWindow(10);
    EXPECT_EQ(windowLevel(), 9);
    EXPECT_EQ(screenCells(10, 20, 3), "   ");
    EXPECT_EQ(screenCells(9, 18, 3), "┌─┐");
}

}  // namespace
