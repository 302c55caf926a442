/*
 * Builds the text the NCID server sends and sorts a client's line into a kind, keeping no state
 * between calls. Text from outside passes through ncidFieldText, which decodes it one UTF-8
 * character at a time with the helpers above it, so it cannot break a field or a line. Logged
 * calls take their time from parseNcidTime and then share ncidCallLine with live ones. Every line
 * built here carries its own line feed, so a sender can join lines as they are.
 */
#include "platform/ncid/ncid_lines.h"

#include <cstdio>

#ifndef KORVEL_VERSION
// Stands in when the build defines no version, so that ncidServerLine still has one to show.
#define KORVEL_VERSION "0.00"
#endif

namespace {

// The length of the UTF-8 sequence `lead` opens, 0 for a byte that opens none.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 could open only overlong forms and F5 upward only points past U+10FFFF, so these
    // bytes open nothing.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The code point of the sequence at `at`, or -1 when it is no well-formed
// UTF-8 (a stray continuation, a cut sequence, an overlong form, a
// surrogate, a point past U+10FFFF).
long codePointAt(const std::string& s, size_t at, size_t length) {
    // Checked before any byte is read, since a sequence cut off by the end of the text would be
    // read past it.
    if (length == 0 || at + length > s.size()) return -1;
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[at + i]); };
    if (length == 1) return byte(0);
    // The shift leaves the lead byte's payload bits: for C3 A9, length 2, the mask is 0x1F and
    // gives 3, and the next byte makes it (3 << 6) | 0x29 = 0xE9.
    long point = byte(0) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return -1;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    // Indexed by length: a smaller point was written longer than it needs. E0 80 AF decodes to
    // 0x2F, below 0x800, and is refused.
    static const long smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return -1;
    return point;
}

// The -1 of codePointAt would count as a control character here, so callers test for it first.
bool isControl(long point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }

std::string twoDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n % 100);
    return text;
}

std::string dateText(const NcidTime& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d%02d%04d", t.month % 100, t.day % 100, t.year % 10000);
    return text;
}

// The protocol's word for why a number is missing, "" for none it has.
std::string withheldWord(const std::string& privacy) {
    if (privacy == "private") return "PRIVATE";
    if (privacy == "out-of-area") return "OUT-OF-AREA";
    if (privacy == "anonymous") return "ANONYMOUS";
    return "";
}

const char* typeLabel(NcidCallType type) {
    switch (type) {
    case NcidCallType::CID: return "CID:";
    case NcidCallType::HUP: return "HUP:";
    case NcidCallType::CIDLOG: return "CIDLOG:";
    case NcidCallType::HUPLOG: return "HUPLOG:";
    }
    return "CID:";
}

// A line id is the server's own, but it reaches a field all the same.
std::string lineField(const std::string& lineId) {
    // An id of nothing but blanks comes back empty and gets the dash too, so the field is never
    // empty.
    std::string id = ncidFieldText(lineId);
    return id.empty() ? "-" : id;
}

}  // namespace

bool parseNcidTime(const std::string& iso, NcidTime& time) {
    // The fixed length and the check of every character come before any conversion, so std::stoi
    // sees only short runs of digits and cannot throw.
    if (iso.size() != 19) return false;
    for (size_t i = 0; i < iso.size(); ++i) {
        // '0' stands for any digit here; the other values must match exactly.
        char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : '0';
        if (want == '0' ? (iso[i] < '0' || iso[i] > '9') : iso[i] != want) return false;
    }
    auto number = [&](size_t at, size_t length) { return std::stoi(iso.substr(at, length)); };
    NcidTime t{number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2), number(17, 2)};
    // Second 60 is let through for a leap second.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 60)
        return false;
    // Written only on success: after a false the caller's value is as it was.
    time = t;
    return true;
}

std::string ncidFieldText(const std::string& text, size_t characters) {
    std::string out;
    size_t kept = 0;
    // The limit counts characters, not bytes, so a cut never splits a sequence, and 50 characters
    // may take up to 200 bytes.
    for (size_t at = 0; at < text.size() && kept < characters;) {
        size_t length = sequenceLength(static_cast<unsigned char>(text[at]));
        long point = codePointAt(text, at, length);
        if (point < 0) {
            out += '?';
            // Only the bad byte is passed, as the next may open a character of its own: C3
            // followed by 'A' gives "?A".
            ++at;
        } else if (isControl(point)) {
            out += ' ';
            at += length;
        } else if (point == '*') {
            out += '-';
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
        ++kept;
    }
    // Trimming comes after the cut, so a blank left at the cut goes too; leading blanks have
    // already counted towards the limit.
    size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string ncidCallLine(NcidCallType type, const NcidTime& at, const std::string& lineId, const NcidCaller& caller) {
    std::string withheld = withheldWord(caller.privacy);
    std::string number = ncidFieldText(caller.number);
    // Tested after cleaning, so a number of only blanks is missing as well. Number and name fall
    // back separately: privacy "private" with only the name ANN gives PRIVATE as number and ANN as
    // name.
    if (number.empty()) number = withheld.empty() ? "NO-NUMBER" : withheld;
    std::string name = ncidFieldText(caller.name);
    if (name.empty()) name = withheld.empty() ? "NO NAME" : withheld;
    return std::string(typeLabel(type)) + " *DATE*" + dateText(at) + "*TIME*" + twoDigits(at.hour) +
           twoDigits(at.minute) + "*LINE*" + lineField(lineId) + "*NMBR*" + number + "*MESG*NONE*NAME*" + name + "*\n";
}

std::vector<std::string> ncidCallLog(const std::vector<NcidLoggedCall>& calls, const std::string& lineId) {
    std::vector<std::string> lines;
    for (const NcidLoggedCall& call : calls) {
        NcidTime at;
        if (!parseNcidTime(call.timeLocal, at)) continue;
        lines.push_back(
            ncidCallLine(call.hungUp ? NcidCallType::HUPLOG : NcidCallType::CIDLOG, at, lineId, call.caller));
    }
    return lines;
}

std::string ncidRingLine(const std::string& lineId, int ring, const NcidTime& at) {
    // The count goes out unchanged, so 0 and -4 pass through like a ring's number. Unlike a call
    // line's time, this one has colons and seconds.
    return "CIDINFO: *LINE*" + lineField(lineId) + "*RING*" + std::to_string(ring) + "*TIME*" + twoDigits(at.hour) +
           ":" + twoDigits(at.minute) + ":" + twoDigits(at.second) + "*\n";
}

std::string ncidServerLine() { return std::string("200 Server: korvel (Ringwarden) ") + KORVEL_VERSION + "\n"; }

std::string ncidApiLine() { return "210 API: 1.12 Feature Set 1\n"; }

std::string ncidLogLine(NcidLogAnswer answer) {
    switch (answer) {
    case NcidLogAnswer::NOT_SENT: return "251 Call log not sent\n";
    case NcidLogAnswer::EMPTY: return "252 Call log empty\n";
    case NcidLogAnswer::NO_LOG: return "253 No Call log\n";
    case NcidLogAnswer::START: return "254 Start of call log\n";
    case NcidLogAnswer::END: return "250 End of call log\n";
    }
    // Reached only by a value outside the enumeration.
    return "251 Call log not sent\n";
}

std::string ncidOptionLine(const std::string& option) { return "OPT: " + ncidFieldText(option) + "\n"; }

std::string ncidEndOfStartupLine() { return "300 End of connection startup\n"; }

std::string ncidMessageLine(const std::string& text) { return "MSG: " + ncidFieldText(text, 200) + "\n"; }

NcidClientLine readNcidClientLine(const std::string& line) {
    // Either line end, or both, may close a client's line, and blanks
    // before it mean nothing.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::string text = line;
    while (!text.empty() && blank(text.back())) text.pop_back();
    NcidClientLine read;
    // Blanks at the end are gone by now, so this holds only for an empty text.
    if (text.find_first_not_of(" \t") == std::string::npos) {
        read.kind = NcidClientLine::BLANK;
        return read;
    }
    auto after = [&](const std::string& prefix, std::string& rest) {
        // A text shorter than the prefix compares unequal, so substr below never starts past the
        // end.
        if (text.compare(0, prefix.size(), prefix) != 0) return false;
        rest = text.substr(prefix.size());
        size_t first = rest.find_first_not_of(" \t");
        rest = first == std::string::npos ? "" : rest.substr(first);
        return true;
    };
    std::string rest;
    if (after("HELLO: IDENT:", rest)) {
        read.kind = NcidClientLine::IDENT;
        read.text = rest;
    } else if (after("HELLO: CMD:", rest)) {
        // Any other command leaves the kind at OTHER. The match is exact, case included.
        if (rest == "no_log") read.kind = NcidClientLine::NO_LOG;
        if (rest == "send_log") read.kind = NcidClientLine::SEND_LOG;
    } else if (text == "GOODBYE") {
        read.kind = NcidClientLine::GOODBYE;
    }
    return read;
}
