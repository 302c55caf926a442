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

// placement 1: col is the left edge; 2: centred on column 40; 3: ends one column left of col.
int createButton(int row, int col, const std::string& text, int placement, bool showNumber);
// alignment 1 left, 2 centre, 3 right
void setButtonLine(int button, int line, int alignment, const std::string& text);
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
