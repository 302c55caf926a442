#include "ui/screen.h"

#include <algorithm>

#include "base/runtime_error.h"
#include "platform/dos.h"
#include "ui/sound.h"
#include "ui/ui_record.h"

namespace {
int& currentAttribute = uiRecord.currentAttribute;

// Code page 437 frame characters.
constexpr uint8_t SINGLE_TL = 0xDA, SINGLE_H = 0xC4, SINGLE_TR = 0xBF, SINGLE_V = 0xB3, SINGLE_BL = 0xC0,
                  SINGLE_BR = 0xD9;
constexpr uint8_t DOUBLE_TL = 0xC9, DOUBLE_H = 0xCD, DOUBLE_TR = 0xBB, DOUBLE_V = 0xBA, DOUBLE_BL = 0xC8,
                  DOUBLE_BR = 0xBC;
constexpr uint8_t ROLL_LEFT = 0xC6, ROLL_RIGHT = 0xB5, ROLL_TOP = 0xD2, ROLL_BOTTOM = 0xD0;

// The pauses of the opening animation, in seconds.
constexpr double OPEN_RUN_STEP = 0.03;
constexpr double OPEN_ROW_STEP = 0.05;
// One pass of the empty counting loop that paces the column rolls, on the
// machine whose speed the calibration value stands for.
constexpr double COUNT_LOOP_SECONDS = 1e-6;

// Video memory is one run of 2000 cells: a text running past column 80
// goes on at the start of the next row, as on the adapter. Cells outside
// the screen are dropped rather than written past the buffer.
dos::VideoCell* cellAt(int row, int col) {
    int offset = (row - 1) * dos::videoColumns() + (col - 1);
    if (offset < 0 || offset >= dos::SCREEN_ROWS * dos::SCREEN_COLS) return nullptr;
    return dos::videoMemory() + offset;
}

void putCell(int row, int col, int ch, int attribute) {
    if (auto* c = cellAt(row, col)) *c = {static_cast<uint8_t>(ch), static_cast<uint8_t>(attribute)};
}

void putRun(int row, int col, int count, int ch, int attribute) {
    for (int i = 0; i < count; ++i) putCell(row, col + i, ch, attribute);
}

int brightOn(int attribute) { return (attribute & 0xF0) | 15; }
int darkOn(int attribute) { return attribute & 0xF0; }

// Half-way cases go to the even neighbour, as the rounding of the window
// padding does.
int halfRoundedToEven(int twice) {
    if (twice % 2 == 0) return twice / 2;
    int lower = (twice - 1) / 2, upper = (twice + 1) / 2;
    if (twice < 0) lower = -((-twice + 1) / 2), upper = lower + 1;
    return lower % 2 == 0 ? lower : upper;
}

bool isMark(char c) { return c == '\\' || c == '|' || c == '/'; }

int textWidth(const std::string& line) {
    return static_cast<int>(line.size()) - (!line.empty() && isMark(line[0]) ? 1 : 0);
}

std::string padLine(const std::string& line, int inner) {
    char mark = !line.empty() && isMark(line[0]) ? line[0] : '\\';
    std::string text = !line.empty() && isMark(line[0]) ? line.substr(1) : line;
    if (static_cast<int>(text.size()) > inner) text.resize(static_cast<size_t>(std::max(inner, 0)));
    int length = static_cast<int>(text.size());
    if (mark == '/') return std::string(static_cast<size_t>(inner - length), ' ') + text;
    if (mark == '|') {
        int k = std::max(0, halfRoundedToEven(inner - 1 - length));
        std::string side(static_cast<size_t>(k), ' ');
        return side + text + side + ((inner - length) % 2 != 0 ? " " : "");
    }
    return text + std::string(static_cast<size_t>(inner - length), ' ');
}

// Reads titleLines into the level's lines, padded to the inner width.
// A width of 0 takes the width from the lines themselves.
void takeTitleLines(WindowLevel& w, int width) {
    int count = 0, widest = 0;
    while (count < MAX_TITLE_LINES && !titleLines[count + 1].empty()) {
        ++count;
        widest = std::max(widest, textWidth(titleLines[count]));
    }
    w.lineCount = count;
    w.height = count + 2;
    w.width = width > 0 ? width : widest + 2;
    for (int i = 1; i <= MAX_TITLE_LINES; ++i) w.lines[i] = i <= count ? padLine(titleLines[i], w.width - 2) : "";
}

WindowLevel& levelEntry(int level) {
    if (level < 1 || level > MAX_WINDOWS) raiseError(ERR_SUBSCRIPT_OUT_OF_RANGE);
    return windowStack.entry[level];
}

// ---- the rolls of revealWindow and concealWindow ------------------------------

struct Rolling {
    const WindowLevel& w;
    bool reveal;
    int frame() const { return brightOn(w.attribute); }
    int bottom() const { return w.topRow + w.height - 1; }
    int right() const { return w.leftCol + w.width - 1; }

    // The character of text line i at window column c (1 = the first inside
    // the frame); a line that came out short shows blanks after its end.
    int textChar(int i, int c) const {
        const std::string& line = w.lines[i];
        return c >= 1 && c <= static_cast<int>(line.size())
                   ? static_cast<unsigned char>(line[static_cast<size_t>(c - 1)])
                   : ' ';
    }

    void horizontalRoll(int row) const {
        putCell(row, w.leftCol, ROLL_LEFT, frame());
        putRun(row, w.leftCol + 1, w.width - 2, DOUBLE_H, frame());
        putCell(row, right(), ROLL_RIGHT, frame());
    }

    void verticalRoll(int col) const {
        putCell(w.topRow, col, ROLL_TOP, frame());
        for (int r = w.topRow + 1; r < bottom(); ++r) putCell(r, col, DOUBLE_V, frame());
        putCell(bottom(), col, ROLL_BOTTOM, frame());
    }

    // What the roll leaves behind on a row: the window's row when
    // revealing, blanks when concealing.
    void leaveRow(int row) const {
        if (!reveal) return putRun(row, w.leftCol, w.width, ' ', w.attribute);
        if (row == w.topRow || row == bottom()) {
            bool top = row == w.topRow;
            putCell(row, w.leftCol, top ? SINGLE_TL : SINGLE_BL, frame());
            putRun(row, w.leftCol + 1, w.width - 2, SINGLE_H, frame());
            putCell(row, right(), top ? SINGLE_TR : SINGLE_BR, frame());
            return;
        }
        int i = row - w.topRow;
        putCell(row, w.leftCol, SINGLE_V, frame());
        for (int c = 1; c <= w.width - 2; ++c) putCell(row, w.leftCol + c, textChar(i, c), w.attribute);
        putCell(row, right(), SINGLE_V, frame());
    }

    void leaveColumn(int col) const {
        if (!reveal) {
            for (int r = w.topRow; r <= bottom(); ++r) putCell(r, col, ' ', w.attribute);
            return;
        }
        if (col == w.leftCol || col == right()) {
            bool left = col == w.leftCol;
            putCell(w.topRow, col, left ? SINGLE_TL : SINGLE_TR, frame());
            for (int r = w.topRow + 1; r < bottom(); ++r) putCell(r, col, SINGLE_V, frame());
            putCell(bottom(), col, left ? SINGLE_BL : SINGLE_BR, frame());
            return;
        }
        putCell(w.topRow, col, SINGLE_H, frame());
        for (int r = w.topRow + 1; r < bottom(); ++r)
            putCell(r, col, textChar(r - w.topRow, col - w.leftCol), w.attribute);
        putCell(bottom(), col, SINGLE_H, frame());
    }

    void run(Roll roll) const {
        int calibration = animationCalibration();
        double rowPause = calibration / 100000.0;
        double columnPause = calibration * COUNT_LOOP_SECONDS;
        switch (roll) {
        case Roll::DOWNWARD:
        case Roll::UPWARD: {
            bool down = roll == Roll::DOWNWARD;
            int first = down ? w.topRow : bottom(), last = down ? bottom() : w.topRow, step = down ? 1 : -1;
            for (int p = first;; p += step) {
                horizontalRoll(p);
                if (p != first) leaveRow(p - step);
                windowTick();
                finePause(rowPause);
                if (p == last) break;
            }
            break;
        }
        case Roll::RIGHTWARD:
        case Roll::LEFTWARD: {
            bool rightward = roll == Roll::RIGHTWARD;
            int first = rightward ? w.leftCol : right(), last = rightward ? right() : w.leftCol;
            int step = rightward ? 1 : -1;
            for (int p = first;; p += step) {
                verticalRoll(p);
                if (p != first) leaveColumn(p - step);
                if ((p - first) % 3 == 0) windowTick();
                finePause(columnPause);
                if (p == last) break;
            }
            break;
        }
        }
    }
};

void openingAnimation(const WindowLevel& w) {
    int dark = darkOn(w.attribute);
    int first = w.leftCol + 1, last = w.leftCol + w.width - 2;
    int mid = w.leftCol + w.width / 2;
    for (int k = 0; first <= last; ++k) {
        int from = std::max(first, mid - k), to = std::min(last, mid + k);
        putRun(w.topRow, from, to - from + 1, SINGLE_H, dark);
        finePause(OPEN_RUN_STEP);
        if (from == first && to == last) break;
    }
    auto line = [&](int row, int leftChar, int rightChar) {
        putCell(row, w.leftCol, leftChar, dark);
        putRun(row, w.leftCol + 1, w.width - 2, SINGLE_H, dark);
        putCell(row, w.leftCol + w.width - 1, rightChar, dark);
    };
    line(w.topRow, SINGLE_TL, SINGLE_TR);
    line(w.topRow + 1, SINGLE_BL, SINGLE_BR);
    for (int r = w.topRow + 1; r < w.topRow + w.height - 1; ++r) {
        finePause(OPEN_ROW_STEP);
        putCell(r, w.leftCol, SINGLE_V, dark);
        putRun(r, w.leftCol + 1, w.width - 2, ' ', w.attribute);
        putCell(r, w.leftCol + w.width - 1, SINGLE_V, dark);
        line(r + 1, SINGLE_BL, SINGLE_BR);
    }
}

}  // namespace

int colourAttr(int foreground, int background) {
    int attribute = foreground + 16 * background;
    if (foreground > 15) attribute += 112;
    return attribute & 0xff;
}

void setTextColours(int foreground, int background, int border) {
    setTextColours(foreground, background);
    dos::setBorder(border);
}

void setTextColours(int foreground, int background) { currentAttribute = colourAttr(foreground, background & 7); }

int textAttribute() { return currentAttribute; }

void clearScreen() {
    for (int r = 1; r <= dos::SCREEN_ROWS; ++r)
        for (int c = 1; c <= dos::SCREEN_COLS; ++c) dos::cell(r, c) = {' ', static_cast<uint8_t>(currentAttribute)};
    dos::setCursor(1, 1);
}

// ---- primitives ------------------------------------------------------------------

void printAt(int row, int col, const std::string& text, int attribute) {
    for (size_t i = 0; i < text.size(); ++i)
        putCell(row, col + static_cast<int>(i), static_cast<unsigned char>(text[i]), attribute);
}

void centreText(int row, int leftCol, int rightCol, const std::string& text, int attribute) {
    if (text.empty()) return;
    int start = ((leftCol + rightCol) % 256) / 2 - static_cast<int>(text.size()) / 2;
    printAt(row, start, text, attribute);
}

void fillRect(int row, int col, int height, int width, int ch, int attribute) {
    for (int r = 0; r < height; ++r) putRun(row + r, col, width, ch, attribute);
}

void recolourRect(int row, int col, int height, int width, int attribute) {
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (auto* cell = cellAt(row + r, col + c)) cell->attr = static_cast<uint8_t>(attribute);
}

void saveRect(int row, int col, int height, int width, RectBuffer& buffer) {
    if (height * width * 2 > static_cast<int>(sizeof buffer.bytes)) raiseError(ERR_SUBSCRIPT_OUT_OF_RANGE);
    buffer.height = height;
    buffer.width = width;
    size_t at = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c, at += 2) {
            dos::VideoCell* cell = cellAt(row + r, col + c);
            buffer.bytes[at] = cell ? cell->ch : ' ';
            buffer.bytes[at + 1] = cell ? cell->attr : 0x07;
        }
}

void restoreRect(int row, int col, int height, int width, const RectBuffer& buffer) {
    if (height * width * 2 > static_cast<int>(sizeof buffer.bytes)) raiseError(ERR_SUBSCRIPT_OUT_OF_RANGE);
    size_t at = 0;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c, at += 2) putCell(row + r, col + c, buffer.bytes[at], buffer.bytes[at + 1]);
}

void drawBox(int row, int col, int height, int width, int attribute, BoxStyle style, BoxInterior interior) {
    int background = attribute / 16;
    int light = colourAttr(background == 0 ? 7 : 15, background);
    int dark = colourAttr(8, background);
    if (style == BoxStyle::SINGLE_SUNKEN || style == BoxStyle::DOUBLE_SUNKEN) std::swap(light, dark);
    if (height <= 2 || width <= 2) return;
    bool single = style == BoxStyle::SINGLE_RAISED || style == BoxStyle::SINGLE_SUNKEN;
    int tl = single ? SINGLE_TL : DOUBLE_TL, h = single ? SINGLE_H : DOUBLE_H, tr = single ? SINGLE_TR : DOUBLE_TR;
    int v = single ? SINGLE_V : DOUBLE_V, bl = single ? SINGLE_BL : DOUBLE_BL, br = single ? SINGLE_BR : DOUBLE_BR;
    int bottom = row + height - 1, right = col + width - 1;
    putCell(bottom, col, bl, light);
    for (int r = row + 1; r < bottom; ++r) putCell(r, col, v, light);
    putCell(row, col, tl, light);
    putRun(row, col + 1, width - 2, h, light);
    putCell(row, right, tr, dark);
    for (int r = row + 1; r < bottom; ++r) putCell(r, right, v, dark);
    putCell(bottom, right, br, dark);
    putRun(bottom, col + 1, width - 2, h, dark);
    if (interior == BoxInterior::BLANKED) fillRect(row + 1, col + 1, height - 2, width - 2, ' ', attribute);
}

void drawThinFrame(int row, int col, int height, int width, int attribute, bool brightEdges) {
    if (height <= 1 || width <= 1) return;
    int edge = brightEdges ? brightOn(attribute) : attribute;
    int bottom = row + height - 1, right = col + width - 1;
    putCell(row, col, SINGLE_TL, attribute);
    putRun(row, col + 1, width - 2, SINGLE_H, attribute);
    putCell(row, right, SINGLE_TR, edge);
    for (int r = row + 1; r < bottom; ++r) {
        putCell(r, col, SINGLE_V, attribute);
        putCell(r, right, SINGLE_V, edge);
    }
    putCell(bottom, col, SINGLE_BL, attribute);
    putRun(bottom, col + 1, width - 2, SINGLE_H, edge);
    putCell(bottom, right, SINGLE_BR, edge);
}

// ---- titled windows ----------------------------------------------------------------

int windowLevel() { return windowStack.level; }

void resetWindows() { windowStack = WindowStack{}; }

int animationCalibration() {
    double start = dos::fineSeconds();
    volatile int counter = 0;
    while (counter < 5000) counter = counter + 1;
    double micros = (dos::fineSeconds() - start) * 1e6;
    return std::max(0, 6000 - static_cast<int>(micros / 10));
}

void openTitleWindow(int row, int col, int attribute, bool animate) {
    WindowLevel& w = levelEntry(windowStack.level + 1);
    windowStack.level++;
    takeTitleLines(w, 0);
    w.topRow = row;
    w.leftCol = col;
    w.attribute = attribute;
    w.revealed = false;
    if (animate) openingAnimation(w);
    drawThinFrame(w.topRow, w.leftCol, w.height, w.width, darkOn(attribute), false);
}

void setWindowText(int level) {
    WindowLevel& w = levelEntry(level);
    takeTitleLines(w, w.width);
}

void revealWindow(int level, Roll roll) {
    WindowLevel& w = levelEntry(level);
    w.revealed = true;
    Rolling{w, true}.run(roll);
    drawThinFrame(w.topRow, w.leftCol, w.height, w.width, w.attribute, true);
}

void concealWindow(int level, Roll roll) {
    WindowLevel& w = levelEntry(level);
    Rolling{w, false}.run(roll);
    fillRect(w.topRow, w.leftCol, w.height, w.width, ' ', w.attribute);
    w.revealed = false;
}

void closeWindow(int level) {
    WindowLevel& w = levelEntry(level);
    fillRect(w.topRow, w.leftCol, w.height, w.width, ' ', w.attribute);
    if (windowStack.level > 0) windowStack.level--;
}

void saveDosScreen() {
    DosScreenSnapshot& dosScreen = uiRecord.dosScreen;
    std::copy(dos::videoMemory(), dos::videoMemory() + dos::SCREEN_ROWS * dos::SCREEN_COLS, dosScreen.cells);
    dosScreen.cursorRow = dos::cursorRow();
    dosScreen.cursorCol = dos::cursorCol();
}

void restoreDosScreen() {
    const DosScreenSnapshot& dosScreen = uiRecord.dosScreen;
    std::copy(dosScreen.cells, dosScreen.cells + dos::SCREEN_ROWS * dos::SCREEN_COLS, dos::videoMemory());
    dos::setCursor(dosScreen.cursorRow, dosScreen.cursorCol);
    dos::setCursorVisible(true);
    dos::endDisplay();
}
