// The full-screen editor of one weekly schedule.
#pragma once

// 1 forwarding, 2 notify (with the notify message), 3 answer-beep-hangup,
// 4 wake-up, 5 abort. Stores the edited copy when the user leaves with "0";
// the screen is then exactly as it was before the call.
void editSchedule(int scheduleNumber);
