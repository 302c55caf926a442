// Click tunes, single tones and the speaker alarm.
#pragma once

#include <string>

constexpr const char* LOW_CLICK = "T150L64MSO3A";
constexpr const char* HIGH_CLICK = "T150L64MSO4C";

void playTune(const std::string& tune);
void tone(int frequencyHz, double ticks);
void windowTick();  // 300 Hz then 200 Hz, 0.05 ticks each
void errorBeep();   // 380 Hz then 540 Hz, 0.3 ticks each
// The speaker alarm: bursts of warbling tones with pauses between them. A
// key that ends an alarm is taken and dropped, but for speakerAlarmBurst's.
// One burst and its pause; a key typed meanwhile stays waiting for the
// caller: false when one is waiting.
bool speakerAlarmBurst();
void speakerAlarmUntilKey();           // until a key, looked for after each pause
void speakerAlarmRounds(int rounds);   // 1..99 bursts with their pauses, or until a key
void speakerAlarmFor(double seconds);  // about that long, or until a key

// A pause shorter than a timer tick, measured on the fine counter. It polls
// while it waits, so the display keeps up and no loop spins.
void finePause(double seconds);
