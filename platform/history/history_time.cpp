#include "platform/history/history_time.h"

#include <time.h>

#include <cstdio>
#include <ctime>

namespace {
bool leapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

std::string fieldsText(const std::tm& tm, const char* suffix) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, suffix);
    return text;
}

std::tm tmOf(const DateTimeFields& f) {
    std::tm tm{};
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    return tm;
}
}  // namespace

std::string utcText(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fieldsText(tm, "Z");
}

std::string localText(int64_t seconds, int32_t utcOffsetSeconds) {
    time_t t = static_cast<time_t>(seconds + utcOffsetSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return fieldsText(tm, "");
}

bool validDateTime(const DateTimeFields& f) {
    return f.year >= 1 && f.year <= 9999 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
           f.day <= daysInMonth(f.year, f.month) && f.hour >= 0 && f.hour <= 23 && f.minute >= 0 && f.minute <= 59 &&
           f.second >= 0 && f.second <= 59;
}

std::optional<DateTimeFields> readLocalText(const std::string& text) {
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    auto number = [&](size_t at, size_t length, int& value) {
        value = 0;
        for (size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        return true;
    };
    DateTimeFields f;
    if (!number(0, 4, f.year) || !number(5, 2, f.month) || !number(8, 2, f.day) || !number(11, 2, f.hour) ||
        !number(14, 2, f.minute) || !number(17, 2, f.second) || !validDateTime(f))
        return std::nullopt;
    return f;
}

std::string localText(const DateTimeFields& f) { return fieldsText(tmOf(f), ""); }

int64_t secondsAsUtc(const DateTimeFields& f) {
    std::tm tm = tmOf(f);
    return static_cast<int64_t>(timegm(&tm));
}

LocalMoment localMoment(const DateTimeFields& f) {
    std::tm tm = tmOf(f);
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    return {static_cast<int64_t>(t), static_cast<int32_t>(tm.tm_gmtoff)};
}
