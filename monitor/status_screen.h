// The monitoring status screen: one panel per configured action, and the clock.
#pragma once

#include <string>

// Creates the panels that the settings and the command line call for, with
// their texts at entry, and sets the states those texts show.
void buildPanels();
// The clock box at row 2, column 71, and the time in it.
void drawClock();
// Rewrites line `line` of a panel, centred; nothing for a panel not shown.
void setPanelLine(int panel, int line, const std::string& text);
// The panel's number whose rectangle holds the cell, or 0.
int panelAt(int row, int col);
