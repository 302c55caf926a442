// The times of the call history: the texts the rows keep of a moment (as
// the feed stamps an event with it), in UTC and in the local time of then,
// and the dates and times --calls and the import read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// "2026-12-26T14:15:02Z" for seconds since 1970 UTC.
std::string utcText(int64_t seconds);
// "2026-12-26T09:15:02" for seconds since 1970 UTC shifted by the offset.
std::string localText(int64_t seconds, int32_t utcOffsetSeconds);

// The fields of a date and time, as a text names them.
struct DateTimeFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// Whether they name a real day of the calendar and time of day.
bool validDateTime(const DateTimeFields& f);
// "YYYY-MM-DDTHH:MM:SS" read; nothing for any other text or a day that is none.
std::optional<DateTimeFields> readLocalText(const std::string& text);
std::string localText(const DateTimeFields& f);
// The seconds since 1970 that the fields are when read as UTC.
int64_t secondsAsUtc(const DateTimeFields& f);
// The moment a local time of this machine's time zone is, and its offset
// from UTC then (in an hour the clock repeats or skips, the one the C
// library chooses).
struct LocalMoment {
    int64_t utcSeconds = 0;
    int32_t utcOffsetSeconds = 0;
};
LocalMoment localMoment(const DateTimeFields& f);
