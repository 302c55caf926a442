// Push-buttons with hot keys, and the mouse driver helpers.
#pragma once

#include <string>

constexpr int MAX_BUTTONS = 20;

struct Button {
    int topRow = 0, leftCol = 0, height = 0, width = 0;
    int attribute = 0;
    int hotKey = 255;  // upper-case hot key, or 255 for none
};

struct ButtonTable {
    int count = 0;
    Button entry[MAX_BUTTONS + 1];  // 1..20
};

extern ButtonTable& buttonTable;  // in uiRecord (ui/ui_record.h)
extern bool& mousePresent;

// Where a new button stands across the screen.
enum class Placement {
    AT_COLUMN,       // col is its left edge
    CENTRED,         // centred on column 40, whatever col says
    LEFT_OF_COLUMN,  // it ends one column left of col
};
// Where a text stands on a button's line. In a button's text a line's mark
// says it: a backslash left, "|" centre, "/" right.
enum class Alignment { LEFT, CENTRE, RIGHT };

int createButton(int row, int col, const std::string& text, Placement placement, bool showNumber);
void setButtonLine(int button, int line, Alignment alignment, const std::string& text);
int waitForButton();
int mouseHitTest();
void pressButton(int button, bool showNumber);
void pressDown(int button, bool showNumber);
void pressRelease(int button, bool showNumber);
void deleteButton(int button);

bool mouseInit(int topRow, int leftCol, int rows, int cols);
void showPointer();
void hidePointer();
void pointerPosition(int& row, int& col, int& buttons);
bool buttonPressedSince(int mouseButton);  // 0 left, 1 right, 2 middle; resets the count
bool pointerMoved();
