// The terminal's change detection on screens written as text: which runs of
// cells it finds changed between what is shown and video memory.
#include "platform/linux/screen_diff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Screen {
    dos::VideoCell cells[dos::SCREEN_ROWS * dos::SCREEN_COLS];
    Screen() {
        for (auto& c : cells) c = {'.', 0x07};
    }
    // Writes text at (row, col), both from 0; a row's end cuts it short.
    Screen& put(int row, int col, const std::string& text, uint8_t attr = 0x07) {
        for (size_t i = 0; i < text.size() && col + static_cast<int>(i) < dos::SCREEN_COLS; ++i)
            cells[row * dos::SCREEN_COLS + col + static_cast<int>(i)] = {static_cast<uint8_t>(text[i]), attr};
        return *this;
    }
};

TEST(ScreenDiff, RunsOfChangedCells) {
    const std::string wholeRow(dos::SCREEN_COLS, '#');
    std::vector<CellRun> everyRow;
    for (int r = 0; r < dos::SCREEN_ROWS; ++r) everyRow.push_back({r, 0, dos::SCREEN_COLS});
    Screen allChanged;
    for (int r = 0; r < dos::SCREEN_ROWS; ++r) allChanged.put(r, 0, wholeRow);

    const struct {
        const char* what;
        Screen after;
        std::vector<CellRun> runs;
    } cases[] = {
        {"nothing changed", Screen(), {}},
        {"the same character written again", Screen().put(3, 4, "..."), {}},
        {"one clock digit", Screen().put(2, 75, "9"), {{2, 75, 1}}},
        {"a colour alone", Screen().put(10, 0, "...", 0x1e), {{10, 0, 3}}},
        {"a word", Screen().put(12, 30, "RING"), {{12, 30, 4}}},
        {"two words with one cell between them", Screen().put(5, 10, "ab").put(5, 13, "cd"), {{5, 10, 2}, {5, 13, 2}}},
        {"the first and the last cell", Screen().put(0, 0, "x").put(24, 79, "y"), {{0, 0, 1}, {24, 79, 1}}},
        {"a change over a row's end is two runs", Screen().put(6, 78, "ab").put(7, 0, "cd"), {{6, 78, 2}, {7, 0, 2}}},
        {"rows in order", Screen().put(20, 5, "z").put(1, 5, "a"), {{1, 5, 1}, {20, 5, 1}}},
        {"every cell", allChanged, everyRow},
    };
    const Screen before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(anyCellChanged(before.cells, c.after.cells), !c.runs.empty());
        std::vector<CellRun> runs = changedRuns(before.cells, c.after.cells);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i)
            EXPECT_TRUE(runs[i] == c.runs[i])
                << "run " << i << ": row " << runs[i].row << " col " << runs[i].col << " length " << runs[i].length;
    }
}

}  // namespace
