// The row under the last call (row 23): what a command from the keyboard or
// from outside did, so that a command with no panel of its own is seen to act.
#pragma once

#include <string>

// The text, made fit for the code page and the row's width, in the
// screen's normal colours.
void showCommandResult(const std::string& text);
