// The state of the DOS machine that is the same whatever runs it: video
// memory, the cursor and the border, the keyboard buffer and the mouse
// driver. The shared layer answers the program's calls from it; a backend
// draws it and feeds it the keys and the pointer's events.
#pragma once

#include "platform/dos.h"
#include "platform/mouse_driver.h"
#include "platform/type_ahead.h"

struct CursorState {
    int row = 1, col = 1;
    bool visible = true;
    int startLine = 6, endLine = 7;  // scan lines of an 8-line cell
};

struct DosMachine {
    dos::VideoCell video[dos::SCREEN_ROWS * dos::SCREEN_COLS];
    CursorState cursor;
    int border = 0;
    // The program has reached video memory or set the cursor since the
    // screen was last shown; until it does, showing it again finds nothing new.
    bool screenTouched = true;
    TypeAhead typeAhead;
    CommandQueue commands;
    MouseDriver mouse;
    // The driver's reset found a pointing device; until then, and without
    // one, the pointer's events are not taken and no press is counted.
    bool mouseInstalled = false;

    // A pointer event, taken only while a mouse is installed.
    void pointerAt(int row, int col) {
        if (mouseInstalled) mouse.moveToCell(row, col);
    }
    void buttonDown(int button) {
        if (mouseInstalled) mouse.press(button);
    }
    void buttonUp(int button) {
        if (mouseInstalled) mouse.release(button);
    }
};
