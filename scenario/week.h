// The dry run of a user's own configuration: a week of monitoring, as /G:M
// would run it, in virtual time with no calls and no modem, reported day
// by day. It runs on a copy in a scratch directory that is removed after,
// so the configuration given and its call log are never written.
#pragma once

#include <ostream>
#include <string>

#include "line/sim_date_time.h"

// "YYYY-MM-DD" as a real date; false for anything else.
bool parseWeekStart(const std::string& text, SimDateTime& day);
// Today's local date.
SimDateTime localToday();

// Seven days from 00:00 of `from`: every action with its time (forwarding
// on and off and to which number, wake-up and notify calls, the windows of
// answer-beep-hangup, notify and Private Forwarding opening and closing),
// and where the program would end, its exit code. Returns 0 when the week
// ran, 2 when the configuration cannot be read (said on `err`).
int runWeek(const std::string& configPath, const SimDateTime& from, std::ostream& out, std::ostream& err);
