// What a modem says in words, read into events: its result words, the
// rings and the cadences it reports, and the caller ID it passes on, in the
// formatted form (NMBR = 5551234) or as the raw packet in hex. Pure: bytes
// in, events out, nothing but the standard library, so that every side
// that hears a modem (the program, the line check, the fuzz target) reads
// it alike.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A line longer than this is cut here and flagged; the rest of it is dropped.
constexpr size_t MODEM_LINE_BYTES = 256;

enum class ResultWord { OK, ERROR, NO_CARRIER, BUSY, NO_DIALTONE, NO_ANSWER, CONNECT, RINGING, VCON, DELAYED };

// What a caller-ID field names.
enum class CallerField { DATE, TIME, NUMBER, NAME, MESSAGE };

// Why a number or a name is missing, as the exchange says it.
enum class CallerPrivacy { NONE, PRIVATE, OUT_OF_AREA, ANONYMOUS };

struct ModemEvent {
    enum Kind {
        RING,          // a ring burst; `report` names the cadence the modem told apart
        BURST_TENTHS,  // DRON=n: the last burst lasted n tenths of a second
        PAUSE_TENTHS,  // DROF=n: the last pause lasted n tenths of a second
        CALLER,        // one caller-ID field
        RESULT,        // a result word
        BAD_PACKET,    // a caller-ID packet whose length or checksum is wrong: none of it is used
        UNKNOWN,       // any other line, kept as it came (control bytes left out)
    } kind = UNKNOWN;
    char report = 0;                              // RING: 'A'..'D' or '1'..'3', 0 for a plain RING
    int tenths = 0;                               // BURST_TENTHS, PAUSE_TENTHS
    CallerField field = CallerField::NUMBER;      // CALLER
    CallerPrivacy privacy = CallerPrivacy::NONE;  // CALLER NUMBER or NAME: why the value is missing
    ResultWord word = ResultWord::OK;             // RESULT
    std::string text;         // CALLER: the value; RESULT: the whole line (CONNECT 33600); UNKNOWN: the line
    bool fromPacket = false;  // CALLER: taken from a hex packet
    bool cut = false;         // the line was longer than MODEM_LINE_BYTES and was cut
};

// Reads one line (without its end) into the events it gives: none for an
// empty line, several for a caller-ID packet, one otherwise.
void readModemLine(const std::string& line, bool cut, std::vector<ModemEvent>& events);

// The bytes of a modem in the pieces they arrive in, split into lines at
// CR, LF or both; a line is read as soon as its end has come.
struct ModemWordReader {
    std::string partial;   // the line not yet ended
    bool cutting = false;  // the line is over MODEM_LINE_BYTES: its rest is dropped
    long badPackets = 0;   // caller-ID packets dropped for a wrong length or checksum
};
void readModemBytes(ModemWordReader& reader, const std::string& bytes, std::vector<ModemEvent>& events);
// The line not yet ended, read as if it had ended (the modem fell silent).
void endModemBytes(ModemWordReader& reader, std::vector<ModemEvent>& events);

// The caller ID of one call, gathered from its CALLER events. The first
// number a call brings wins: a later one (a second packet, the dialled
// number after the caller's) leaves it as it is. An empty number (a bare
// "NMBR =") is no number: a later one of the same call still counts.
struct CallerId {
    bool any = false;  // some field came
    std::string date, time, number, name, message;
    CallerPrivacy numberPrivacy = CallerPrivacy::NONE;
    CallerPrivacy namePrivacy = CallerPrivacy::NONE;
    bool numberGiven = false;  // a number, or why there is none, has come
    bool nameGiven = false;    // a name, or why there is none, has come
    bool fromPacket = false;   // a packet brought it, all of it at once
};
void noteCaller(CallerId& caller, const ModemEvent& event);

// "OK", "NO CARRIER", ...: the word as the modem writes it.
const char* resultWordText(ResultWord word);
// "private", "out of area", "anonymous"; "" for NONE.
const char* privacyText(CallerPrivacy privacy);
// One event as a line for a person to read: "RING A", "caller number 5551234",
// "caller name private", "OK", "bad caller-ID packet", "unknown: ...". The
// values are as they came: make them safe before they reach a screen.
std::string describeModemEvent(const ModemEvent& event);
