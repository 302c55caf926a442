// Learning a ring cadence from the line.
#pragma once

#include "modem/channel.h"

// A call still ringing after this long a silence has ended; no ring cadence
// in use pauses longer, so the measurement starts again with the next call.
constexpr double CALL_ENDED_SILENCE = 10.0;

// Times the first three bursts of a call on the line and stores the row of
// cadence code c (1 LL, 2 SS, 3 SL) whole: RING1, PAUSE1, RING2, PAUSE2.
// A key before the first burst, or Escape at any point, leaves the table
// unchanged; so does a missing COM port, which comes back as the value with
// the channel closed, for the caller to show.
LostPort learnCadence(int code);
