// The NCID protocol's lines on any caller and any client line. The input
// is cut at its NUL bytes into a number, a name, a reason for a missing
// number and a client's line. Whatever they hold, every call line is one
// line of UTF-8 without control characters, of exactly its six field pairs
// (so no `*` of the caller's got through), none empty, the name and number
// at most 50 characters; a field's text made fit once is fit already; the
// ring and message lines keep to one line; a client's line is read without
// its line end.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/ncid/ncid_lines.h"
#include "tests/support/clean_utf8.h"

namespace {
bool oneLine(const std::string& line) {
    return !line.empty() && line.back() == '\n' && cleanUtf8Characters(line.substr(0, line.size() - 1)) >= 0;
}

std::string field(const std::string& line, const std::string& label) {
    std::string key = "*" + label + "*";
    size_t at = line.find(key) + key.size();
    return line.substr(at, line.find('*', at) - at);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(4);
    size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part + 1 < parts.size()) {
            ++part;
            continue;
        }
        parts[part] += static_cast<char>(data[i]);
    }
    const NcidCaller caller{parts[0], parts[1], parts[2]};
    const NcidTime at{2026, 12, 26, 9, 15, 2};

    for (NcidCallType type : {NcidCallType::CID, NcidCallType::HUP, NcidCallType::CIDLOG, NcidCallType::HUPLOG}) {
        std::string line = ncidCallLine(type, at, parts[1], caller);
        expect(oneLine(line), "a call line is one line of UTF-8 without control characters");
        size_t stars = 0;
        for (char c : line) stars += c == '*';
        expect(stars == 13, "a call line holds its six field pairs and no caller's star");
        for (const char* label : {"LINE", "NMBR", "NAME"}) {
            std::string value = field(line, label);
            expect(!value.empty(), std::string("the ") + label + " field is never empty");
            expect(cleanUtf8Characters(value) <= static_cast<long>(NCID_FIELD_CHARACTERS),
                   std::string("the ") + label + " field keeps to 50 characters");
        }
    }
    for (const std::string& text : parts) {
        std::string fit = ncidFieldText(text);
        expect(ncidFieldText(fit) == fit, "a field's text made fit once is fit already");
        expect(fit.empty() || (fit.front() != ' ' && fit.back() != ' '), "a field's text has no blank at its ends");
    }
    expect(oneLine(ncidRingLine(parts[1], static_cast<int>(size) - 4, at)), "a ring line is one line");
    expect(oneLine(ncidMessageLine(parts[3])), "a message line is one line");
    expect(oneLine(ncidOptionLine(parts[3])), "an option line is one line");

    NcidClientLine read = readNcidClientLine(parts[3]);
    expect(read.text.empty() || (read.text.back() != '\r' && read.text.back() != '\n'),
           "a client's words are read without their line end");
    return 0;
}
