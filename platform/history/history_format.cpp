/*
 * Turns history rows into text for people, spreadsheets or programs. CSV and JSON both walk the
 * one list in fields(), so they share their keys and order, and historyKeys() reports the same
 * list. The table picks its own six columns and does not use that list. Stored text may hold any
 * bytes, so text from a caller or a list goes through cleanUtf8() before it is measured, quoted or
 * written.
 */
#include "platform/history/history_format.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

namespace {
// The text as valid UTF-8: a byte that begins no character becomes U+FFFD,
// and, for a terminal, a control character becomes '?'.
std::string cleanUtf8(const std::string& text, bool forTerminal) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        // The first byte's top bits give the length; 0 means a byte that cannot begin a character.
        // For C3 A9 the length is 2, the first byte leaves 3, and 3 * 64 + 0x29 makes the point
        // 0xE9.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t point = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        // A character cut off by the end of the text is refused here, which also keeps the loop
        // below from reading past it.
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and points past the last are no characters.
        static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // The test of `valid` comes first, so the array is read only for lengths 1 to 4. C0 80
        // would give point 0 in two bytes, below the 0x80 that length begins at, and is refused.
        valid = valid && point >= smallest[length] && point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF);
        if (!valid) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so what follows is looked at afresh: E2 followed by "A"
            // gives U+FFFD and then "A", not one mark that swallows the letter.
            ++i;
            continue;
        }
        // Covers 0x80 to 0x9F too, as some terminals act on these like on an escape sequence. Line
        // ends and tabs are included, so a caller's name cannot break a line of the table.
        bool control = point < 0x20 || point == 0x7F || (point >= 0x80 && point < 0xA0);
        if (forTerminal && control)
            out += '?';
        else
            out.append(text, i, length);
        i += length;
    }
    return out;
}

// The cells a clean UTF-8 text takes: one a character.
size_t cells(const std::string& text) {
    // Counts the bytes that do not continue a character, which is right only for text cleanUtf8()
    // has been through. A wide character still counts as one cell.
    size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// An unknown length is an empty field, not 0.00; 1.987 is written as 1.99.
std::string seconds(std::optional<double> value) {
    if (!value) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", *value);
    return text;
}

std::string integer(std::optional<int> value) { return value ? std::to_string(*value) : ""; }

std::string words(const std::vector<std::string>& list, const char* between) {
    std::string out;
    for (const std::string& w : list) out += (out.empty() ? "" : between) + w;
    return out;
}

// "2026-12-26T09:15:02" as a spreadsheet reads a date and time.
std::string spreadsheetTime(const std::string& iso) {
    std::string out = iso;
    // Only a T at the eleventh place is replaced; any other text, "" included, passes unchanged.
    if (out.size() > 10 && out[10] == 'T') out[10] = ' ';
    return out;
}

// One value of a row: its text for CSV, and its value for JSON.
struct Field {
    std::string key;
    std::function<std::string(const HistoryRow&)> csv;
    std::function<nlohmann::ordered_json(const HistoryRow&)> json;
    // Makes csv() pass the value through unformula(). JSON and the table take no notice of it.
    bool fromOutside = false;  // text that came from a caller or a list
};

nlohmann::ordered_json jsonText(const std::string& text) { return cleanUtf8(text, false); }
nlohmann::ordered_json jsonInteger(std::optional<int> value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}
nlohmann::ordered_json jsonSeconds(std::optional<double> value) {
    if (!value) return nullptr;
    // Rounded to the hundredth like the CSV text: 1.987 becomes 199 / 100, which is 1.99.
    return std::round(*value * 100) / 100;
}

// The member pointer is captured by value, so the functions remain usable after this call returns.
// The raw text is returned for CSV, as csv() cleans it itself, while JSON gets it cleaned here.
Field text(const std::string& key, std::string HistoryRow::*member, bool fromOutside = false) {
    return {key, [member](const HistoryRow& r) { return r.*member; },
            [member](const HistoryRow& r) { return jsonText(r.*member); }, fromOutside};
}
Field whole(const std::string& key, std::optional<int> HistoryRow::*member) {
    return {key, [member](const HistoryRow& r) { return integer(r.*member); },
            [member](const HistoryRow& r) { return jsonInteger(r.*member); }};
}
Field length(const std::string& key, std::optional<double> HistoryRow::*member) {
    return {key, [member](const HistoryRow& r) { return seconds(r.*member); },
            [member](const HistoryRow& r) { return jsonSeconds(r.*member); }};
}

// The order here is the order of the CSV columns and of the JSON keys, so moving or renaming an
// entry changes what readers of either see. The list is built at the first call and kept.
const std::vector<Field>& fields() {
    static const std::vector<Field> all = {
        {"time", [](const HistoryRow& r) { return spreadsheetTime(r.timeLocal); },
         [](const HistoryRow& r) { return jsonText(r.timeLocal); }},
        text("number", &HistoryRow::number, true),
        text("name", &HistoryRow::name, true),
        text("cadence", &HistoryRow::cadence),
        whole("rings", &HistoryRow::rings),
        {"done", [](const HistoryRow& r) { return words(r.done, " "); },
         [](const HistoryRow& r) {
             // A real list in JSON, where CSV has the words in one field, a blank apart. A call
             // with nothing done gives [] and not null.
             nlohmann::ordered_json list = nlohmann::ordered_json::array();
             for (const std::string& w : r.done) list.push_back(w);
             return list;
         }},
        text("entry", &HistoryRow::entry),
        text("kind", &HistoryRow::kind),
        text("privacy", &HistoryRow::privacy),
        text("listed_name", &HistoryRow::listedName, true),
        text("screening", &HistoryRow::screening),
        text("screening_entry", &HistoryRow::screeningEntry, true),
        text("screening_text", &HistoryRow::screeningText, true),
        {"screening_log_only", [](const HistoryRow& r) { return std::string(r.screeningLogOnly ? "true" : "false"); },
         [](const HistoryRow& r) { return nlohmann::ordered_json(r.screeningLogOnly); }},
        whole("port", &HistoryRow::port),
        text("heard_by", &HistoryRow::heardBy),
        length("burst1", &HistoryRow::burst1),
        length("pause1", &HistoryRow::pause1),
        length("burst2", &HistoryRow::burst2),
        {"caller_id_on",
         [](const HistoryRow& r) { return r.callerIdOn ? std::string(*r.callerIdOn ? "true" : "false") : ""; },
         [](const HistoryRow& r) {
             // Unknown is null, apart from false; in CSV it is the empty field.
             return r.callerIdOn ? nlohmann::ordered_json(*r.callerIdOn) : nlohmann::ordered_json(nullptr);
         }},
        {"time_utc", [](const HistoryRow& r) { return r.timeUtc; },
         [](const HistoryRow& r) { return jsonText(r.timeUtc); }},
        whole("utc_offset", &HistoryRow::utcOffset),
        text("ringing_began_utc", &HistoryRow::ringingBeganUtc),
        text("source", &HistoryRow::source),
        {"id", [](const HistoryRow& r) { return std::to_string(r.id); },
         [](const HistoryRow& r) { return nlohmann::ordered_json(r.id); }},
    };
    return all;
}

// A text a spreadsheet would take for a formula (a caller's name can be
// made to begin with "=") is given a ' in front; a telephone number that
// begins with + or - stays as it is.
std::string unformula(const std::string& value) {
    if (value.empty()) return value;
    char first = value[0];
    if (first == '=' || first == '@' || first == '\t' || first == '\r') return "'" + value;
    if (first == '+' || first == '-') {
        // What follows the sign decides: digits, blanks and hyphens alone make a number. "+1
        // 555-0100" stays, while "+A1" and "-2+3" get the ' in front.
        bool number = value.find_first_not_of("0123456789 -", 1) == std::string::npos;
        if (!number) return "'" + value;
    }
    return value;
}

// RFC 4180: a field with a comma, a quote or a line end is quoted, its quotes doubled.
std::string csvField(const std::string& value) {
    // A value with none of these characters is written bare. For one that has them, a,"b" becomes
    // "a,""b""".
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string out = "\"";
    for (char c : value) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string csv(const std::vector<HistoryRow>& rows) {
    std::string out;
    const std::vector<Field>& all = fields();
    // The heading line is written even when there are no rows, so an empty result still names its
    // columns.
    for (size_t i = 0; i < all.size(); ++i) out += (i ? "," : "") + all[i].key;
    out += "\r\n";
    for (const HistoryRow& row : rows) {
        for (size_t i = 0; i < all.size(); ++i) {
            // The order matters: the text is cleaned, then given its ', and quoted last, so that
            // the ' ends up inside the quotes as part of the value.
            std::string value = cleanUtf8(all[i].csv(row), false);
            if (all[i].fromOutside) value = unformula(value);
            out += (i ? "," : "") + csvField(value);
        }
        out += "\r\n";
    }
    return out;
}

nlohmann::ordered_json jsonObject(const HistoryRow& row) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // ordered_json keeps the keys as they are put in; the library's plain json type would sort
    // them by name.
    for (const Field& f : fields()) object[f.key] = f.json(row);
    return object;
}

std::string json(const std::vector<HistoryRow>& rows) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const HistoryRow& row : rows) list.push_back(jsonObject(row));
    // No rows give "[]" and a line end. The words of `done` do not pass through cleanUtf8(), and
    // with `replace` a bad byte in them is replaced where dump() would otherwise throw.
    return list.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string privacyText(const std::string& word) {
    // The one word that is rewritten; all others, "" included, are shown as they are stored.
    if (word == "out-of-area") return "out of area";
    return word;
}

// What the table shows of a row: the time to the second, the caller, the
// cadence and rings, and what was done.
std::string table(const std::vector<HistoryRow>& rows) {
    // The heading is a line like the others, so the widths below allow for it too.
    std::vector<std::vector<std::string>> cellsOf = {{"time", "number", "name", "cadence", "rings", "done"}};
    for (const HistoryRow& r : rows) {
        bool call = r.entry == std::string(ENTRY_CALL);
        // Without a number the reason for its absence takes the place, and without a name the one
        // from the list. A row that is caller ID alone has no cadence or rings to show and gets
        // "-" for both.
        std::string number = !r.number.empty() ? r.number : privacyText(r.privacy);
        std::string name = !r.name.empty() ? r.name : r.listedName;
        std::string done = call ? words(r.done, ", ") : "caller ID without a call";
        cellsOf.push_back({spreadsheetTime(r.timeLocal), cleanUtf8(number, true), cleanUtf8(name, true),
                           call && !r.cadence.empty() ? r.cadence : "-", call ? integer(r.rings) : "-",
                           done.empty() ? "-" : done});
    }
    // One width for each of the six columns; a column added above needs its place here as well.
    std::vector<size_t> width(6, 0);
    for (const auto& line : cellsOf)
        for (size_t i = 0; i < line.size(); ++i) width[i] = std::max(width[i], cells(line[i]));
    std::string out;
    for (const auto& line : cellsOf) {
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            // The width is the largest count of its column, so this difference cannot go below
            // zero and wrap around.
            std::string pad(width[i] - cells(line[i]), ' ');
            // The rings are a count, right-aligned; the last column is not padded.
            if (i == 4)
                text += pad + line[i];
            else if (i + 1 < line.size())
                text += line[i] + pad;
            else
                text += line[i];
            if (i + 1 < line.size()) text += "  ";
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out += text + "\n";
    }
    return out;
}
}  // namespace

const std::vector<std::string>& historyKeys() {
    // Taken from fields() once, so the keys cannot differ from those of the CSV heading and the
    // JSON objects.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const Field& f : fields()) out.push_back(f.key);
        return out;
    }();
    return keys;
}

std::string formatCalls(const std::vector<HistoryRow>& rows, HistoryFormat format) {
    switch (format) {
    case HistoryFormat::CSV: return csv(rows);
    case HistoryFormat::JSON: return json(rows);
    case HistoryFormat::TEXT: break;
    }
    // TEXT leaves the switch and ends here, and so would a value that is none of the three.
    return table(rows);
}

std::string formatRow(const HistoryRow& row) {
    // The indent of -1 puts the object on one line, without a line end. A line end inside a text
    // is escaped by JSON, so one row stays one line.
    return jsonObject(row).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
