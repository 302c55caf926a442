// Time of day, minutes of the day, 12-hour clock texts, day numbers and
// names, file date stamps, and the two timing helpers every wait uses.
#pragma once

#include <cstdint>
#include <string>

// The time of day in seconds: the BIOS tick count since midnight times
// 1/18.2065, so it moves in tick steps and restarts at 0 at midnight.
float SecondsClock();

// A fixed pause of seconds x 18.2065 timer ticks, rounded; the first tick
// may be partial and a pause that rounds to 0 ticks does not wait.
void TickDelay(double seconds);
// The ticks such a pause waits: seconds x 18.2065, to the nearest whole
// number, halves away from zero.
long TickDelayTicks(double seconds);
// The same pause, ended early by a key waiting (which stays waiting); false when a key is waiting.
bool TickDelayUnlessKey(double seconds);

// Seconds since the program started, in tick steps. It never restarts at
// midnight and never jumps when the wall clock is set, so every time limit
// and every measured duration is taken on it.
double ElapsedClock();
// ElapsedClock's reading at that tick of monotonicTicks.
double ElapsedAtTick(uint64_t tick);
// The first tick of monotonicTicks at which ElapsedClock is past `seconds`:
// a limit on the elapsed clock as the platform's waits take it.
uint64_t TickPastElapsed(double seconds);

// MinuteOfDay: 60 x hour + minute, 0..1439.
int JoinClock(int hour, int minute);  // the minute is not checked
// Hour and minute of a MinuteOfDay, both truncated toward zero: -1 to -59
// minutes give hour 0 and a negative minute.
void SplitClock(int minutes, int& hour, int& minute);
std::string HourLabel(int hour);                         // "a12", "a 9", "p12", "p11"
std::string ClockText(int minutes);                      // "a12:00", "p 1:05"
int NowMinute();                                         // MinuteOfDay of the current time
std::string DayName(int dayNumber);                      // 1 = "Sunday" .. 7 = "Saturday"
int TodayDayNumber();                                    // 1 = Sunday .. 7 = Saturday
std::string SystemTimeText();                            // "09:05:08"
std::string SystemDateText();                            // "05-07-1993"
std::string IsoDateTime();                               // "1993-05-07T09:05:08", local time
std::string FileDateStamp(const std::string& fileName);  // " 5/07/1993"
std::string DateStampFromDos(uint16_t packedDate);
