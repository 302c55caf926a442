// The monitoring status screen: one panel per configured action, the clock,
// and the line's state as the panels show it.
#pragma once

#include <string>

#include "platform/dos.h"

// The button number of each panel of the status screen; 0 for a panel not
// shown. Private Forwarding and three-way forwarding share one panel.
struct StatusPanels {
    int wakeUp = 0, notify = 0, answerBeepHangup = 0, configAbort = 0, abort = 0, forwarding = 0, privateForwarding = 0;
};
extern StatusPanels& statusPanels;

// Draws the panels that the settings and the command line call for, with
// the texts of the actions' states at entry (the actions have been started).
void buildPanels();
// The clock box at row 2, column 71, and the time in it.
void drawClock();
struct Call;
// The line under the panels (row 22): the last call heard, with the time
// it was taken note of ("2026-12-26T09:15:02"), its cadence, its rings and
// the caller when caller ID told of one, so that the screen shows the line
// at work.
void showLastCall(const Call& call, const std::string& isoTime);
// Rewrites line `line` of a panel: the line blanked, then the text centred,
// so that nothing of a longer text before it is left. Nothing for a panel
// not shown.
void setPanelLine(int panel, int line, const std::string& text);
// What line `line` of a panel shows, without the blanks around it; "" for
// a panel not shown.
std::string panelText(int panel, int line);
// The panel's number whose rectangle holds the cell, or 0.
int panelAt(int row, int col);

// The line's state as the machine is told of it (whether monitoring runs,
// the forwarding, and each action with what its panel shows), read from the
// actions' records and the panels.
dos::LineState currentLineState(bool monitoring);
// Tells the machine the state now; telling it an unchanged state changes
// nothing, so the monitoring loop tells it on every pass, and every panel
// change tells it at once (a dialling sequence holds the loop for seconds).
void tellLineState(bool monitoring);
