#include "ui/buttons.h"

#include <algorithm>
#include <vector>

#include "base/runtime_error.h"
#include "clock/clock.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "ui/screen.h"
#include "ui/sound.h"

namespace {
constexpr int NO_HOT_KEY = 255;
constexpr double PRESS_PAUSE = 0.05;  // seconds the button stays down

bool isMark(char c) { return c == '\\' || c == '|' || c == '/'; }

int upperCase(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

Button& entry(int k) {
    if (k < 1 || k > buttonTable.count) raiseError(ERR_SUBSCRIPT_OUT_OF_RANGE);
    return buttonTable.entry[k];
}

void writeNumber(int k) {
    const Button& b = entry(k);
    printAt(b.topRow, b.leftCol + 2, std::to_string(k), b.attribute);
}

int frameChar(int row, int col) { return dos::cell(row, col).ch; }
}  // namespace

int createButton(int row, int col, const std::string& text, Placement placement, bool showNumber) {
    if (buttonTable.count >= MAX_BUTTONS) raiseError(ERR_SUBSCRIPT_OUT_OF_RANGE);
    int lineCount = static_cast<int>(std::count_if(text.begin(), text.end(), isMark));
    int hotKey = text.empty() || text[0] == ' ' ? NO_HOT_KEY : upperCase(static_cast<unsigned char>(text[0]));
    std::string rest = (text.empty() ? "" : text.substr(1)) + "/";

    // Each line runs from its own mark up to the next mark.
    std::vector<std::string> split;
    size_t at = 0;
    for (int i = 0; i < lineCount; ++i) {
        size_t next = rest.find_first_of("\\|/", at + 1);
        if (next == std::string::npos) next = rest.size();
        split.push_back(rest.substr(at, next - at));
        at = next;
    }
    int longest = 0, hotLine = 0;
    for (int i = 0; i < lineCount; ++i) {
        longest = std::max(longest, static_cast<int>(split[static_cast<size_t>(i)].size()));
        std::string upper = split[static_cast<size_t>(i)];
        for (char& c : upper) c = static_cast<char>(upperCase(static_cast<unsigned char>(c)));
        if (!hotLine && hotKey != NO_HOT_KEY && upper.find(static_cast<char>(hotKey), 1) != std::string::npos)
            hotLine = i + 1;
    }

    int width = longest + 3, height = lineCount + 2;
    if (placement == Placement::LEFT_OF_COLUMN)
        col = std::max(1, col - width);
    else if (placement == Placement::CENTRED)
        col = 40 - width / 2;
    else if (col + width - 1 > dos::SCREEN_COLS)
        col = dos::SCREEN_COLS - width + 1;
    if (row + height - 1 > dos::SCREEN_ROWS) row = dos::SCREEN_ROWS - height + 1;

    int k = ++buttonTable.count;
    Button& b = buttonTable.entry[k];
    b = {row, col, height, width, dos::cell(std::clamp(row, 1, 25), std::clamp(col, 1, 80)).attr, hotKey};
    drawBox(row, col, height, width, b.attribute, BoxStyle::DOUBLE_RAISED, BoxInterior::BLANKED);
    if (showNumber) writeNumber(k);
    for (int i = 0; i < lineCount; ++i) {
        const std::string& line = split[static_cast<size_t>(i)];
        Alignment alignment = line[0] == '\\' ? Alignment::LEFT : line[0] == '|' ? Alignment::CENTRE : Alignment::RIGHT;
        setButtonLine(k, i + 1, alignment, line.substr(1));
    }
    if (hotLine && row + hotLine >= 1 && row + hotLine <= dos::SCREEN_ROWS) {
        for (int c = std::max(1, col + 1); c <= std::min(dos::SCREEN_COLS, col + width - 2); ++c) {
            dos::VideoCell& cell = dos::cell(row + hotLine, c);
            if (upperCase(cell.ch) != hotKey) continue;
            int foreground = (cell.attr & 15) == 15 ? 8 : 15;
            cell.attr = static_cast<uint8_t>((cell.attr & 0xF0) | foreground);
            break;
        }
    }
    return k;
}

void setButtonLine(int button, int line, Alignment alignment, const std::string& text) {
    const Button& b = entry(button);
    std::string shown = text.substr(0, static_cast<size_t>(std::max(0, b.width - 2)));
    int row = b.topRow + line;
    int rightStart = b.leftCol + b.width - 2 - static_cast<int>(shown.size());
    if (alignment == Alignment::RIGHT)
        printAt(row, rightStart, shown, b.attribute);
    else if (alignment == Alignment::CENTRE)
        centreText(row, b.leftCol, b.leftCol + b.width, shown, b.attribute);
    else
        printAt(row, b.leftCol + 2, shown, b.attribute);
}

int waitForButton() {
    if (mousePresent) showPointer();
    for (;;) {
        int s = 0;
        int x, y;
        if (mousePresent)
            for (int m = 0; m <= 2; ++m) s += dos::mousePressCount(m, x, y);
        bool key = dos::keyWaiting();
        if (key) s -= 1;
        if (s == 0) {
            // A button changes only by a key or a click.
            dos::idleUntil(dos::NO_DEADLINE);
            continue;
        }
        int chosen = 0;
        if (key) {
            int code = upperCase(dos::readKey());
            // Extended keys and the no-hot-key mark never match.
            if (code < keys::EXTENDED && code != NO_HOT_KEY)
                for (int k = 1; k <= buttonTable.count && !chosen; ++k)
                    if (buttonTable.entry[k].hotKey == code) chosen = k;
        } else {
            chosen = mouseHitTest();
        }
        if (chosen) {
            if (mousePresent) hidePointer();
            return chosen;
        }
    }
}

int mouseHitTest() {
    int row, col, buttons;
    pointerPosition(row, col, buttons);
    row = std::clamp(row, 1, dos::SCREEN_ROWS);
    col = std::clamp(col, 1, dos::SCREEN_COLS);
    int left = 0;
    for (int c = col; c >= 1 && !left; --c) {
        int ch = frameChar(row, c);
        if (ch == 0xC9 || ch == 0xBA || ch == 0xD6 || ch == 0xD5 || ch == 0xB3 || ch == 0xDA) left = c;
    }
    if (!left) return 0;
    int top = 0;
    for (int r = row; r >= 1 && !top; --r) {
        int ch = frameChar(r, left);
        if (ch == 0xC9 || ch == 0xDA) top = r;
    }
    if (!top) return 0;
    for (int k = 1; k <= buttonTable.count; ++k) {
        const Button& b = buttonTable.entry[k];
        if (b.topRow != top || b.leftCol != left) continue;
        if (row == b.topRow || row == b.topRow + b.height - 1) return 0;
        return k;
    }
    return 0;
}

void pressDown(int button, bool showNumber) {
    const Button& b = entry(button);
    drawBox(b.topRow, b.leftCol, b.height, b.width, b.attribute, BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT);
    playTune(LOW_CLICK);
    if (showNumber) writeNumber(button);
}

void pressRelease(int button, bool showNumber) {
    const Button& b = entry(button);
    drawBox(b.topRow, b.leftCol, b.height, b.width, b.attribute, BoxStyle::DOUBLE_RAISED, BoxInterior::KEPT);
    if (showNumber) writeNumber(button);
    playTune(HIGH_CLICK);
}

void pressButton(int button, bool showNumber) {
    const Button& b = entry(button);
    drawBox(b.topRow, b.leftCol, b.height, b.width, b.attribute, BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT);
    playTune(LOW_CLICK);
    TickDelay(PRESS_PAUSE);
    drawBox(b.topRow, b.leftCol, b.height, b.width, b.attribute, BoxStyle::DOUBLE_RAISED, BoxInterior::KEPT);
    playTune(HIGH_CLICK);
    if (showNumber) writeNumber(button);
}

// The main menu deletes its buttons 1, 2 and 3 in that order; each deletion
// moves the later entries down, so the last one names an entry past the
// count. That entry still holds the rectangle of a button deleted before,
// which is blanked again, and the count never goes below 0.
void deleteButton(int button) {
    if (button < 1 || button > MAX_BUTTONS) raiseError(ERR_SUBSCRIPT_OUT_OF_RANGE);
    const Button& b = buttonTable.entry[button];
    if (b.height > 0 && b.width > 0) fillRect(b.topRow, b.leftCol, b.height, b.width, ' ', b.attribute);
    for (int k = button; k < buttonTable.count; ++k) buttonTable.entry[k] = buttonTable.entry[k + 1];
    if (buttonTable.count > 0) buttonTable.count--;
}

// ---- the mouse driver ------------------------------------------------------------

bool mouseInit(int topRow, int leftCol, int rows, int cols) {
    mousePresent = dos::mouseReset();
    if (mousePresent) {
        dos::mouseLimitsX((leftCol - 1) * 8, (leftCol - 1 + cols - 1) * 8);
        dos::mouseLimitsY((topRow - 1) * 8, (topRow - 1 + rows - 1) * 8);
    }
    return mousePresent;
}

void showPointer() { dos::mouseShow(); }
void hidePointer() { dos::mouseHide(); }

void pointerPosition(int& row, int& col, int& buttons) {
    int x, y;
    dos::mouseState(x, y, buttons);
    row = y / 8 + 1;
    col = x / 8 + 1;
}

bool buttonPressedSince(int mouseButton) {
    int x, y;
    return dos::mousePressCount(mouseButton, x, y) > 0;
}

// Either counter moving is a move: a diagonal step whose two counts cancel
// out is still one.
bool pointerMoved() {
    int dx, dy;
    dos::mouseMotion(dx, dy);
    return dx != 0 || dy != 0;
}
