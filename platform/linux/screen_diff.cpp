#include "platform/linux/screen_diff.h"

#include <cstring>

namespace {
constexpr int CELLS = dos::SCREEN_ROWS * dos::SCREEN_COLS;

bool sameCell(const dos::VideoCell& a, const dos::VideoCell& b) { return a.ch == b.ch && a.attr == b.attr; }
}  // namespace

bool anyCellChanged(const dos::VideoCell* before, const dos::VideoCell* after) {
    static_assert(sizeof(dos::VideoCell) == 2, "a cell is its two bytes, with nothing between them");
    return std::memcmp(before, after, CELLS * sizeof(dos::VideoCell)) != 0;
}

std::vector<CellRun> changedRuns(const dos::VideoCell* before, const dos::VideoCell* after) {
    std::vector<CellRun> runs;
    if (!anyCellChanged(before, after)) return runs;
    for (int row = 0; row < dos::SCREEN_ROWS; ++row) {
        const dos::VideoCell* b = before + row * dos::SCREEN_COLS;
        const dos::VideoCell* a = after + row * dos::SCREEN_COLS;
        for (int col = 0; col < dos::SCREEN_COLS;) {
            if (sameCell(b[col], a[col])) {
                ++col;
                continue;
            }
            int start = col;
            while (col < dos::SCREEN_COLS && !sameCell(b[col], a[col])) ++col;
            runs.push_back({row, start, col - start});
        }
    }
    return runs;
}
