// The line's state as the machine is told of it: whether monitoring runs,
// the forwarding, and each action with what its panel shows.
#pragma once

#include "platform/dos.h"

// The state now, read from the actions' records and the status screen.
dos::LineState currentLineState(bool monitoring);
// Tells the machine the state now; telling it an unchanged state changes
// nothing, so the monitoring loop tells it on every pass, and every panel
// change tells it at once (a dialling sequence holds the loop for seconds).
void tellLineState(bool monitoring);
