// Whatever bytes a call log holds, each line is a call, caller ID with no
// call, or nothing; the calls read, printed as korvel --calls prints them,
// are valid UTF-8 in every form: CSV of a header and a record a call, each
// of every key, JSON of an array of that many objects, and a table with no
// control character.
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "platform/history/history_format.h"
#include "platform/history/history_import.h"
#include "platform/history/history_time.h"

namespace {
bool validUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// RFC 4180's records, each a count of its fields; empty for text that is none.
std::vector<size_t> csvRecords(const std::string& text) {
    std::vector<size_t> records;
    size_t fields = 1;
    bool quoted = false, atStart = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                ++i;
            else if (c == '"')
                quoted = false;
        } else if (c == '"' && atStart) {
            quoted = true;
        } else if (c == ',') {
            ++fields;
            atStart = true;
            continue;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            records.push_back(fields);
            fields = 1;
            ++i;
            atStart = true;
            continue;
        } else if (c == '"' || c == '\r' || c == '\n') {
            return {};  // a quote inside a field that is not quoted, or a bare line end
        }
        atStart = false;
    }
    if (quoted || !atStart || fields != 1) return {};
    return records;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text = inputText(data, size);
    std::vector<HistoryRow> rows;
    size_t from = 0;
    while (from <= text.size()) {
        size_t end = text.find_first_of("\r\n", from);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(from, end - from);
        if (std::optional<HistoryRow> row = readCallLogLine(line)) {
            expect(readLocalText(row->timeLocal).has_value(), "a line's time is a real local time");
            expect(row->entry == std::string(ENTRY_CALL) || !row->number.empty() || !row->name.empty() ||
                       !row->privacy.empty(),
                   "caller ID with no call names a caller");
            expect(row->importKey == line || validUtf8(row->importKey), "a line's key is UTF-8");
            rows.push_back(*row);
        }
        from = end + 1;
    }
    std::string csv = formatCalls(rows, HistoryFormat::CSV);
    expect(validUtf8(csv), "the CSV is UTF-8");
    std::vector<size_t> records = csvRecords(csv);
    expect(records.size() == rows.size() + 1, "the CSV is a header and a record a call");
    for (size_t fields : records) expect(fields == historyKeys().size(), "every record has every key");
    std::string json = formatCalls(rows, HistoryFormat::JSON);
    expect(validUtf8(json), "the JSON is UTF-8");
    nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    expect(parsed.is_array() && parsed.size() == rows.size(), "the JSON is an array of an object a call");
    std::string table = formatCalls(rows, HistoryFormat::TEXT);
    expect(validUtf8(table), "the table is UTF-8");
    for (char c : table)
        expect(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F), "the table has no control byte");
    return 0;
}
