#include "clock/clock.h"

#include <cmath>
#include <cstdio>

#include "platform/dos.h"

float SecondsClock() { return static_cast<float>(dos::biosTicks()) * 0.05492549321979919f; }

// The monitoring loop pauses on every pass, so the usual case is done here
// without the library's call.
long TickDelayTicks(double seconds) {
    double ticks = seconds * 18.20648193359375;
    if (!(ticks >= 0 && ticks < 1e15)) return std::lround(ticks);
    auto whole = static_cast<long>(ticks);
    return ticks - static_cast<double>(whole) >= 0.5 ? whole + 1 : whole;
}

void TickDelay(double seconds) { dos::waitTicks(TickDelayTicks(seconds)); }

bool TickDelayUnlessKey(double seconds) {
    long ticks = TickDelayTicks(seconds);
    for (long i = 0; i < ticks && !dos::keyWaiting(); ++i) dos::waitTick();
    return !dos::keyWaiting();
}

double ElapsedClock() { return ElapsedAtTick(dos::monotonicTicks()); }

double ElapsedAtTick(uint64_t tick) { return static_cast<double>(tick) / dos::TICKS_PER_SECOND; }

uint64_t TickPastElapsed(double seconds) {
    if (seconds < 0) return 0;
    if (seconds * dos::TICKS_PER_SECOND >= 1e19) return dos::NO_DEADLINE;
    // The product is an estimate; the reading ElapsedClock gives decides.
    auto past = [seconds](uint64_t tick) { return ElapsedAtTick(tick) > seconds; };
    auto tick = static_cast<uint64_t>(std::floor(seconds * dos::TICKS_PER_SECOND));
    while (tick > 0 && past(tick - 1)) --tick;
    while (!past(tick)) ++tick;
    return tick;
}

std::string HourLabel(int hour) {
    if (hour == 0) return "a12";
    if (hour == 12) return "p12";
    char buf[16];
    if (hour < 13)
        std::snprintf(buf, sizeof buf, "a%2d", hour);
    else
        std::snprintf(buf, sizeof buf, "p%2d", hour - 12);
    return buf;
}

int JoinClock(int hour, int minute) { return 60 * hour + minute; }

void SplitClock(int minutes, int& hour, int& minute) {
    minute = minutes % 60;
    hour = minutes / 60;
}

std::string ClockText(int minutes) {
    int hour, minute;
    SplitClock(minutes, hour, minute);
    char buf[16];
    std::snprintf(buf, sizeof buf, ":%02d", minute < 0 ? -minute : minute);
    return HourLabel(hour) + buf;
}

int NowMinute() {
    dos::DosTime t = dos::getTime();
    return JoinClock(t.hour, t.minute);
}

std::string DayName(int dayNumber) {
    static constexpr const char* stems[7] = {"Sun", "Mon", "Tues", "Wednes", "Thurs", "Fri", "Satur"};
    if (dayNumber < 1 || dayNumber > 7) return "";
    return std::string(stems[dayNumber - 1]) + "day";
}

int TodayDayNumber() { return dos::getDate().dayOfWeek + 1; }

std::string SystemTimeText() {
    dos::DosTime t = dos::getTime();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

std::string SystemDateText() {
    dos::DosDate d = dos::getDate();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.month, d.day, d.year);
    return buf;
}

std::string IsoDateTime() {
    dos::DosDate d = dos::getDate();
    dos::DosTime t = dos::getTime();
    // Read across midnight, the time may belong to the next day: read both again.
    if (dos::DosDate again = dos::getDate(); again.day != d.day) {
        d = again;
        t = dos::getTime();
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute, t.second);
    return buf;
}

std::string DateStampFromDos(uint16_t packedDate) {
    unsigned day = packedDate & 0x1f, month = (packedDate >> 5) & 0x0f, year = 1980u + (packedDate >> 9);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2u/%02u/%04u", month, day, year);
    return buf;
}

std::string FileDateStamp(const std::string& fileName) {
    int handle = dos::fileOpen(fileName, dos::FileMode::Binary);
    uint16_t date = 0, time = 0;
    dos::fileDateTime(handle, date, time);
    dos::fileClose(handle);
    return DateStampFromDos(date);
}
