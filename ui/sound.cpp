#include "ui/sound.h"

#include <cctype>
#include <cmath>

#include "base/runtime_error.h"
#include "clock/clock.h"
#include "platform/dos.h"

namespace {
constexpr int LOWEST_FREQUENCY = 37;  // the tone generator's divisor overflows below this

constexpr int ALARM_HIGH = 800, ALARM_LOW = 200;
constexpr double ALARM_TONE_TICKS = 0.75;
constexpr int ALARM_REPEATS = 12;
constexpr double ALARM_PAUSE = 4.06;        // seconds after a burst
constexpr double ALARM_QUIET_STEP = 1.015;  // the timed alarm's pause, four times a round

// Reads the number that follows position i of a tune, or `fallback` when none does.
int tuneNumber(const std::string& tune, size_t& i, int fallback) {
    if (i >= tune.size() || !std::isdigit(static_cast<unsigned char>(tune[i]))) return fallback;
    int n = 0;
    while (i < tune.size() && std::isdigit(static_cast<unsigned char>(tune[i]))) n = n * 10 + (tune[i++] - '0');
    return n;
}

// The key check of the alarm: a waiting key is taken and dropped.
bool takeWaitingKey() {
    if (!dos::keyWaiting()) return false;
    dos::readKey();
    return true;
}

// One burst; stops early (returning true) when `stopNow` says so after a tone.
template <typename Stop>
bool burst(Stop stopNow) {
    dos::bell();  // the one audible sign of a burst where no tone can sound
    for (int i = 0; i < ALARM_REPEATS; ++i) {
        tone(ALARM_HIGH, ALARM_TONE_TICKS);
        if (stopNow()) return true;
        tone(ALARM_LOW, ALARM_TONE_TICKS);
        if (stopNow()) return true;
    }
    return false;
}

bool never() { return false; }
}  // namespace

void finePause(double seconds) {
    double end = dos::fineSeconds() + seconds;
    while (dos::fineSeconds() < end) dos::biosTicks();
}

void tone(int frequencyHz, double ticks) {
    if (frequencyHz < LOWEST_FREQUENCY) raiseError(ERR_ILLEGAL_FUNCTION);
    dos::tone(frequencyHz, ticks);
}

// The music-macro subset the click tunes use: T tempo, L length, MS/MN/ML
// articulation, O octave (octave 3 begins at middle C), notes A..G with
// # + or - and an optional length.
void playTune(const std::string& tune) {
    static const int SEMITONE[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    int tempo = 120, length = 4, octave = 4;
    double sounding = 7.0 / 8.0;
    for (size_t i = 0; i < tune.size();) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(tune[i++])));
        switch (c) {
        case 'T': tempo = std::max(32, tuneNumber(tune, i, tempo)); break;
        case 'L': length = std::max(1, tuneNumber(tune, i, length)); break;
        case 'O': octave = std::min(6, tuneNumber(tune, i, octave)); break;
        case 'M':
            if (i < tune.size()) {
                char m = static_cast<char>(std::toupper(static_cast<unsigned char>(tune[i++])));
                sounding = m == 'S' ? 0.75 : m == 'L' ? 1.0 : m == 'N' ? 7.0 / 8.0 : sounding;
            }
            break;
        case 'A':
        case 'B':
        case 'C':
        case 'D':
        case 'E':
        case 'F':
        case 'G': {
            int semitone = SEMITONE[c - 'A'];
            if (i < tune.size() && (tune[i] == '#' || tune[i] == '+'))
                ++semitone, ++i;
            else if (i < tune.size() && tune[i] == '-')
                --semitone, ++i;
            int noteLength = std::max(1, tuneNumber(tune, i, length));
            double seconds = 240.0 / (tempo * noteLength);
            double frequency = 440.0 * std::pow(2.0, (octave - 3) + (semitone - 9) / 12.0);
            tone(static_cast<int>(std::lround(frequency)), seconds * sounding * dos::TICKS_PER_SECOND);
            finePause(seconds * (1.0 - sounding));
            break;
        }
        default: break;  // blanks and anything unknown
        }
    }
}

void windowTick() {
    tone(300, 0.05);
    tone(200, 0.05);
}

void errorBeep() {
    tone(380, 0.3);
    tone(540, 0.3);
}

bool speakerAlarmBurst() {
    burst(never);
    return TickDelayUnlessKey(ALARM_PAUSE);
}

void speakerAlarmUntilKey() {
    do {
        burst(never);
        TickDelay(ALARM_PAUSE);
    } while (!takeWaitingKey());
}

void speakerAlarmRounds(int rounds) {
    for (int round = 0; round < rounds; ++round) {
        burst(never);
        TickDelay(ALARM_PAUSE);
        if (takeWaitingKey()) break;
    }
}

void speakerAlarmFor(double seconds) {
    // Measured on the clock that never restarts at midnight.
    double end = ElapsedClock() + seconds;
    auto passed = [end] { return ElapsedClock() > end; };
    for (;;) {
        if (burst(passed)) return;
        for (int pause = 0; pause < 4; ++pause) {
            TickDelay(ALARM_QUIET_STEP);
            if (passed()) return;
        }
        if (takeWaitingKey() || passed()) return;
    }
}
