#include "modem/result_words.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace {

struct RingForm {
    const char* text;
    char report;
};
// Every way a modem announces a ring burst, with the cadence it names. The
// lines are compared after their blanks are made single and their letters
// capitals, so "ring  a" is "RING A".
constexpr RingForm RING_FORMS[] = {
    {"RING", 0},     {"RING A", 'A'}, {"RING B", 'B'}, {"RING C", 'C'}, {"RING D", 'D'}, {"RING 1", '1'},
    {"RING 2", '2'}, {"RING 3", '3'}, {"RING1", '1'},  {"RING2", '2'},  {"RING3", '3'},
};

struct ResultForm {
    const char* text;
    ResultWord word;
    bool takesRest;  // more may follow after a blank or a slash (CONNECT 33600/ARQ)
};
constexpr ResultForm RESULT_FORMS[] = {
    {"OK", ResultWord::OK, false},
    {"ERROR", ResultWord::ERROR, false},
    {"NO CARRIER", ResultWord::NO_CARRIER, false},
    {"BUSY", ResultWord::BUSY, false},
    {"NO DIALTONE", ResultWord::NO_DIALTONE, false},
    {"NO DIAL TONE", ResultWord::NO_DIALTONE, false},
    {"NO ANSWER", ResultWord::NO_ANSWER, false},
    {"CONNECT", ResultWord::CONNECT, true},
    {"RINGING", ResultWord::RINGING, false},
    {"VCON", ResultWord::VCON, false},
    {"DELAYED", ResultWord::DELAYED, true},
};

// What the word before "=" of a "TAG = VALUE" line stands for.
enum class TagKind { FIELD, DATE_AND_TIME, BURST, PAUSE };
struct TagForm {
    const char* tag;
    TagKind kind;
    CallerField field;
};
constexpr TagForm TAG_FORMS[] = {
    {"DATE", TagKind::FIELD, CallerField::DATE},
    {"TIME", TagKind::FIELD, CallerField::TIME},
    {"NMBR", TagKind::FIELD, CallerField::NUMBER},
    {"DDN_NMBR", TagKind::FIELD, CallerField::NUMBER},
    {"DDN", TagKind::FIELD, CallerField::NUMBER},
    {"NBR", TagKind::FIELD, CallerField::NUMBER},
    {"NAME", TagKind::FIELD, CallerField::NAME},
    {"MESG", TagKind::FIELD, CallerField::MESSAGE},
    {"DATE TIME", TagKind::DATE_AND_TIME, CallerField::DATE},
    {"DRON", TagKind::BURST, CallerField::DATE},
    {"DROF", TagKind::PAUSE, CallerField::DATE},
};

struct PrivacyForm {
    const char* text;
    CallerPrivacy privacy;
};
// A number or a name that stands for its absence.
constexpr PrivacyForm PRIVACY_FORMS[] = {
    {"P", CallerPrivacy::PRIVATE},
    {"PRIVATE", CallerPrivacy::PRIVATE},
    {"O", CallerPrivacy::OUT_OF_AREA},
    {"OUT OF AREA", CallerPrivacy::OUT_OF_AREA},
    {"OUT-OF-AREA", CallerPrivacy::OUT_OF_AREA},
    {"UNAVAILABLE", CallerPrivacy::OUT_OF_AREA},
    {"A", CallerPrivacy::ANONYMOUS},
    {"ANONYMOUS", CallerPrivacy::ANONYMOUS},
};

// The message types of a caller-ID packet: single data (date, time and
// number in a row) and multiple data (typed parameters).
constexpr uint8_t SINGLE_DATA_MESSAGE = 0x04;
constexpr uint8_t MULTIPLE_DATA_MESSAGE = 0x80;
// The parameters of a multiple-data message.
constexpr uint8_t PARAM_DATE_TIME = 0x01;
constexpr uint8_t PARAM_NUMBER = 0x02;
constexpr uint8_t PARAM_DIALABLE_NUMBER = 0x03;
constexpr uint8_t PARAM_NUMBER_ABSENT = 0x04;
constexpr uint8_t PARAM_NAME = 0x07;
constexpr uint8_t PARAM_NAME_ABSENT = 0x08;
// Type, length and checksum are the least a packet holds.
constexpr size_t SMALLEST_PACKET = 3;
// A burst or a pause longer than this is not a ring.
constexpr size_t LONGEST_TENTHS_DIGITS = 4;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string trimmed(std::string_view s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return "";
    return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// Capitals, single blanks, none at the ends: the form lines are compared in.
std::string normalised(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == ' ') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += upper(c);
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Control bytes (NUL, DLE, Esc, DEL...) are no part of any word; a tab is a blank.
std::string printable(std::string_view s) {
    std::string out;
    for (char c : s) {
        auto b = static_cast<unsigned char>(c);
        if (c == '\t')
            out += ' ';
        else if (b >= 0x20 && b != 0x7f)
            out += c;
    }
    return out;
}

CallerPrivacy privacyOf(const std::string& value) {
    std::string v = normalised(value);
    for (const auto& form : PRIVACY_FORMS)
        if (v == form.text) return form.privacy;
    return CallerPrivacy::NONE;
}

ModemEvent callerEvent(CallerField field, const std::string& value, bool fromPacket, bool cut) {
    ModemEvent e;
    e.kind = ModemEvent::CALLER;
    e.field = field;
    e.fromPacket = fromPacket;
    e.cut = cut;
    if (field == CallerField::NUMBER || field == CallerField::NAME) e.privacy = privacyOf(value);
    if (e.privacy == CallerPrivacy::NONE) e.text = value;
    return e;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = upper(c);
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes of a line of hex digits that starts as a caller-ID packet; false
// for any other line.
bool packetBytes(const std::string& line, std::vector<uint8_t>& bytes) {
    if (line.size() < 2 * SMALLEST_PACKET || line.size() % 2 != 0) return false;
    for (char c : line)
        if (hexDigit(c) < 0) return false;
    bytes.clear();
    for (size_t i = 0; i < line.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(hexDigit(line[i]) * 16 + hexDigit(line[i + 1])));
    return bytes[0] == SINGLE_DATA_MESSAGE || bytes[0] == MULTIPLE_DATA_MESSAGE;
}

std::string textOf(const std::vector<uint8_t>& bytes, size_t from, size_t count) {
    std::string s(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                  bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
    return trimmed(printable(s));
}

// The reason a packet gives for a missing number or name: P private, A
// anonymous; O and anything else, out of area.
CallerPrivacy absenceReason(const std::vector<uint8_t>& bytes, size_t at, size_t count) {
    CallerPrivacy p = count < 1 ? CallerPrivacy::NONE : privacyOf(std::string(1, static_cast<char>(bytes[at])));
    return p == CallerPrivacy::NONE ? CallerPrivacy::OUT_OF_AREA : p;
}

void addDateTime(const std::vector<uint8_t>& bytes, size_t at, size_t count, bool cut, std::vector<ModemEvent>& out) {
    // MMDDHHMM
    out.push_back(callerEvent(CallerField::DATE, textOf(bytes, at, std::min<size_t>(count, 4)), true, cut));
    if (count > 4)
        out.push_back(callerEvent(CallerField::TIME, textOf(bytes, at + 4, std::min<size_t>(count - 4, 4)), true, cut));
}

// A packet's fields, or false when its length or checksum is wrong; then
// `out` is left as it was.
bool readPacket(const std::vector<uint8_t>& bytes, bool cut, std::vector<ModemEvent>& out) {
    size_t length = bytes[1];
    if (bytes.size() != length + SMALLEST_PACKET) return false;
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    if (sum % 256 != 0) return false;
    std::vector<ModemEvent> fields;
    size_t end = 2 + length;
    if (bytes[0] == SINGLE_DATA_MESSAGE) {
        if (length < 8) return false;
        addDateTime(bytes, 2, 8, cut, fields);
        ModemEvent number = callerEvent(CallerField::NUMBER, textOf(bytes, 10, end - 10), true, cut);
        fields.push_back(number);
    } else {
        for (size_t i = 2; i < end;) {
            if (i + 2 > end) return false;
            uint8_t type = bytes[i];
            size_t count = bytes[i + 1];
            size_t at = i + 2;
            if (at + count > end) return false;
            switch (type) {
            case PARAM_DATE_TIME: addDateTime(bytes, at, count, cut, fields); break;
            case PARAM_NUMBER:
            case PARAM_DIALABLE_NUMBER:
                fields.push_back(callerEvent(CallerField::NUMBER, textOf(bytes, at, count), true, cut));
                break;
            case PARAM_NAME:
                fields.push_back(callerEvent(CallerField::NAME, textOf(bytes, at, count), true, cut));
                break;
            case PARAM_NUMBER_ABSENT:
            case PARAM_NAME_ABSENT: {
                ModemEvent e =
                    callerEvent(type == PARAM_NAME_ABSENT ? CallerField::NAME : CallerField::NUMBER, "", true, cut);
                e.privacy = absenceReason(bytes, at, count);
                fields.push_back(e);
                break;
            }
            default:  // parameters with no bearing on the caller
                break;
            }
            i = at + count;
        }
    }
    out.insert(out.end(), fields.begin(), fields.end());
    return true;
}

bool readTenths(const std::string& value, int& tenths) {
    if (value.empty() || value.size() > LONGEST_TENTHS_DIGITS) return false;
    tenths = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return false;
        tenths = tenths * 10 + (c - '0');
    }
    return true;
}

// A "TAG = VALUE" line (blanks around "=" or none); false when the tag is none of ours.
bool readTagLine(const std::string& line, bool cut, std::vector<ModemEvent>& out) {
    // The first "=" ends the tag: a value may hold one, or a tag word
    // ("NAME = TIME WARNER COM").
    size_t equals = line.find('=');
    if (equals == std::string::npos) return false;
    std::string tag = normalised(std::string_view(line).substr(0, equals));
    std::string value = trimmed(std::string_view(line).substr(equals + 1));
    for (const auto& form : TAG_FORMS) {
        if (tag != form.tag) continue;
        switch (form.kind) {
        case TagKind::FIELD: out.push_back(callerEvent(form.field, value, false, cut)); return true;
        case TagKind::DATE_AND_TIME: {
            size_t blank = value.find(' ');
            out.push_back(
                callerEvent(CallerField::DATE, trimmed(std::string_view(value).substr(0, blank)), false, cut));
            if (blank != std::string::npos)
                out.push_back(
                    callerEvent(CallerField::TIME, trimmed(std::string_view(value).substr(blank)), false, cut));
            return true;
        }
        case TagKind::BURST:
        case TagKind::PAUSE: {
            ModemEvent e;
            if (!readTenths(value, e.tenths)) return false;
            e.kind = form.kind == TagKind::BURST ? ModemEvent::BURST_TENTHS : ModemEvent::PAUSE_TENTHS;
            e.cut = cut;
            out.push_back(e);
            return true;
        }
        }
    }
    return false;
}

bool readFixedLine(const std::string& line, bool cut, std::vector<ModemEvent>& out) {
    std::string n = normalised(line);
    for (const auto& form : RING_FORMS) {
        if (n != form.text) continue;
        ModemEvent e;
        e.kind = ModemEvent::RING;
        e.report = form.report;
        e.cut = cut;
        out.push_back(e);
        return true;
    }
    for (const auto& form : RESULT_FORMS) {
        std::string_view word = form.text;
        bool whole = n == word;
        bool withRest = form.takesRest && n.size() > word.size() && n.compare(0, word.size(), word) == 0 &&
                        (n[word.size()] == ' ' || n[word.size()] == '/');
        if (!whole && !withRest) continue;
        ModemEvent e;
        e.kind = ModemEvent::RESULT;
        e.word = form.word;
        e.text = trimmed(line);
        e.cut = cut;
        out.push_back(e);
        return true;
    }
    return false;
}

void readLine(ModemWordReader* reader, const std::string& raw, bool cut, std::vector<ModemEvent>& out) {
    std::string line = trimmed(printable(raw));
    if (line.empty()) return;
    if (readFixedLine(line, cut, out) || readTagLine(line, cut, out)) return;
    std::vector<uint8_t> bytes;
    if (packetBytes(line, bytes)) {
        if (readPacket(bytes, cut, out)) return;
        if (reader) ++reader->badPackets;
        ModemEvent e;
        e.kind = ModemEvent::BAD_PACKET;
        e.text = line;
        e.cut = cut;
        out.push_back(e);
        return;
    }
    ModemEvent e;
    e.kind = ModemEvent::UNKNOWN;
    e.text = line;
    e.cut = cut;
    out.push_back(e);
}

void endLine(ModemWordReader& reader, std::vector<ModemEvent>& events) {
    std::string line;
    line.swap(reader.partial);
    bool cut = reader.cutting;
    reader.cutting = false;
    readLine(&reader, line, cut, events);
}

}  // namespace

void readModemLine(const std::string& line, bool cut, std::vector<ModemEvent>& events) {
    readLine(nullptr, line, cut, events);
}

void readModemBytes(ModemWordReader& reader, const std::string& bytes, std::vector<ModemEvent>& events) {
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            // CR LF, LF CR and runs of either end one line: the empty lines between read as nothing.
            if (!reader.partial.empty() || reader.cutting) endLine(reader, events);
            continue;
        }
        if (reader.cutting) continue;
        if (reader.partial.size() < MODEM_LINE_BYTES) {
            reader.partial += c;
        } else {
            reader.cutting = true;
        }
    }
}

void endModemBytes(ModemWordReader& reader, std::vector<ModemEvent>& events) {
    if (!reader.partial.empty() || reader.cutting) endLine(reader, events);
}

void noteCaller(CallerId& caller, const ModemEvent& event) {
    if (event.kind != ModemEvent::CALLER) return;
    caller.any = true;
    if (event.fromPacket) caller.fromPacket = true;
    bool given = !event.text.empty() || event.privacy != CallerPrivacy::NONE;
    switch (event.field) {
    case CallerField::DATE: caller.date = event.text; break;
    case CallerField::TIME: caller.time = event.text; break;
    case CallerField::NUMBER:
        if (caller.numberGiven || !given) break;
        caller.numberGiven = true;
        caller.number = event.text;
        caller.numberPrivacy = event.privacy;
        break;
    case CallerField::NAME:
        caller.name = event.text;
        caller.namePrivacy = event.privacy;
        caller.nameGiven = caller.nameGiven || given;
        break;
    case CallerField::MESSAGE: caller.message = event.text; break;
    }
}

const char* resultWordText(ResultWord word) {
    for (const auto& form : RESULT_FORMS)
        if (form.word == word) return form.text;
    return "";
}

const char* privacyText(CallerPrivacy privacy) {
    switch (privacy) {
    case CallerPrivacy::PRIVATE: return "private";
    case CallerPrivacy::OUT_OF_AREA: return "out of area";
    case CallerPrivacy::ANONYMOUS: return "anonymous";
    case CallerPrivacy::NONE: break;
    }
    return "";
}

std::string describeModemEvent(const ModemEvent& event) {
    static constexpr const char* FIELD_NAMES[] = {"date", "time", "number", "name", "message"};
    std::string text;
    switch (event.kind) {
    case ModemEvent::RING: text = event.report ? std::string("RING, cadence ") + event.report : "RING"; break;
    case ModemEvent::BURST_TENTHS:
        text = "ring burst of " + std::to_string(event.tenths / 10) + "." + std::to_string(event.tenths % 10) + " s";
        break;
    case ModemEvent::PAUSE_TENTHS:
        text = "ring pause of " + std::to_string(event.tenths / 10) + "." + std::to_string(event.tenths % 10) + " s";
        break;
    case ModemEvent::CALLER:
        text = std::string("caller ") + FIELD_NAMES[static_cast<int>(event.field)] + " ";
        if (event.privacy != CallerPrivacy::NONE)
            text += privacyText(event.privacy);
        else if (event.text.empty())
            text += "(empty)";
        else
            text += "\"" + event.text + "\"";
        if (event.fromPacket) text += " (from the packet)";
        break;
    case ModemEvent::RESULT: text = "result " + event.text; break;
    case ModemEvent::BAD_PACKET: text = "caller-ID packet with a wrong length or checksum, dropped"; break;
    case ModemEvent::UNKNOWN: text = "other line \"" + event.text + "\""; break;
    }
    if (event.cut) text += " (line cut at " + std::to_string(MODEM_LINE_BYTES) + " bytes)";
    return text;
}
