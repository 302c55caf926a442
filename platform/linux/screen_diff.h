// Which cells of the 80 x 25 screen differ between what the terminal shows
// and what video memory holds: runs of changed cells, row by row. Pure, so
// that it is tested on screens written as strings, with no terminal.
#pragma once

#include <vector>

#include "platform/dos.h"

// Cells [col, col + length) of a row changed; row and col count from 0.
struct CellRun {
    int row = 0, col = 0, length = 0;
    bool operator==(const CellRun&) const = default;
};

// True when some cell differs in character or attribute.
bool anyCellChanged(const dos::VideoCell* before, const dos::VideoCell* after);

// The changed cells as maximal runs within each row, top to bottom and left
// to right; empty when nothing changed. A run never crosses a row's end,
// since the next row begins at another place on the terminal.
std::vector<CellRun> changedRuns(const dos::VideoCell* before, const dos::VideoCell* after);
