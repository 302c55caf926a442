// The items of the configuration menu: where each line stands, how its
// value is shown, and the steps its key makes through the values.
#pragma once

#include <string>

struct MenuItem {
    char key;           // the key inside the parentheses
    int row, col;       // where the line starts
    const char* label;  // with "#" places where a number field stands inside it
    int valueCol;       // where the value is shown; 0 for an item without one
    int fieldWidth;     // label cells the value replaces ("#", "##", "#.#"); 0 when it follows the label
};

constexpr int MENU_ITEM_COUNT = 31;
extern const MenuItem menuItems[MENU_ITEM_COUNT];

// The item of that key, or nullptr.
const MenuItem* findMenuItem(char key);
// The item's whole line as shown: its label with the current value.
std::string menuItemLine(const MenuItem& item);
// Redraws one item's line in the screen colours, blanked to the end of its
// half of the screen so that no longer old value stays behind.
void drawMenuItem(char key);
void drawMenuItems();

// ---- how values are shown ------------------------------------------------------
// A number in a field of `digits` places before the point and `decimals`
// after it, right-aligned and rounded; a value too wide for the field is
// shown whole after a "%".
std::string numberField(double value, int digits, int decimals);
// The `width` characters at position width x code (1-based) of a label
// text; a code whose position lies outside the text shows "??".
std::string labelAt(const std::string& labels, int code, int width);
// "Y" for yes (any non-zero value), "N" for no.
std::string yesNoMark(int value);
// "Y" when the cadence code's row has been learned.
std::string cadenceLearnedMark(int code);

// ---- the steps the keys make ---------------------------------------------------------
// The next value of first..last, the last going round to the first; a value
// outside the range starts again at the first.
int nextInCycle(int value, int first, int last);
// The other of 1 and 2; a value outside 1..2 counts as 1 first.
int otherOfTwo(int value);
int nextForeground(int foreground, int background);
int nextBackground(int background, int foreground);
int nextMaxAttempts(int maximum);
// The minimum is first brought down to the maximum, then stepped round 1..maximum.
int nextMinAttempts(int minimum, int maximum);
