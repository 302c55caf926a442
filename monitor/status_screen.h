// The monitoring status screen: one panel per configured action, and the clock.
#pragma once

#include <string>

#include "modem/result_words.h"

// Creates the panels that the settings and the command line call for, with
// their texts at entry, and sets the states those texts show.
void buildPanels();
// The clock box at row 2, column 71, and the time in it.
void drawClock();
// The line under the panels (row 22): the last call heard, with the time
// now, its cadence, its rings and the caller when caller ID told of one, so
// that the screen shows the line at work.
void showLastCall(int burstCount, int cadence, const CallerId& caller);
// Rewrites line `line` of a panel, centred; nothing for a panel not shown.
void setPanelLine(int panel, int line, const std::string& text);
// The panel's number whose rectangle holds the cell, or 0.
int panelAt(int row, int col);
