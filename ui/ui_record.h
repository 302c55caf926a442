// The screen layer's one record: the buttons, the mouse, the window stack,
// the text colours and the DOS screen kept for the exit. Each member takes
// its default from its own definition, and resetUiRecord renews them all
// (the program's reset calls it with the other layers' resets). The layer
// keeps no other writable global: a test of the build
// (tests/layers/records.sh) fails on one.
#pragma once

#include <string>

#include "ui/buttons.h"
#include "ui/screen.h"

struct UiRecord {
    ButtonTable buttonTable;
    bool mousePresent = false;
    WindowStack windowStack;
    std::string titleLines[MAX_TITLE_LINES + 1];
    int currentAttribute = 0x07;  // the colours text is written in
    DosScreenSnapshot dosScreen;  // the DOS screen at start, put back on every orderly exit
};

extern UiRecord uiRecord;

void resetUiRecord();
