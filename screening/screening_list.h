// A screening list: the block list or the allow list, read from its text.
// Plain text, one entry a line, "PATTERN [TEXT]", with "#" comments and
// blank lines. A PATTERN is a number, a number prefix ending in "*", a name
// in double quotes (a part of the caller's name, case aside) or one of the
// words private, out-of-area, anonymous and no-caller-id; TEXT is the
// entry's reason (block list) or the caller's name (allow list). Pure: text
// in, entries and warnings out, with the index a check looks them up in.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class ScreeningListKind { BLOCK, ALLOW };

enum class PatternKind { NUMBER, PREFIX, NAME, WORD };

// What a word pattern names: why a caller's number is missing, or that no
// caller ID came at all.
enum class CallerWord { PRIVATE, OUT_OF_AREA, ANONYMOUS, NO_CALLER_ID };
constexpr size_t CALLER_WORDS = 4;

// The longest line a list may have, in bytes; a longer one is left out.
constexpr size_t LONGEST_LIST_LINE = 1024;

struct ListEntry {
    PatternKind kind = PatternKind::NUMBER;
    std::string pattern;  // as the list writes it: "+1 (555) 123-4567", "1900*", "\"SPAM\"", "private"
    std::string text;     // the reason or the caller's name; "" for none
    // What is compared: a number's or a prefix's national form, a name in
    // lower case, the word in lower case.
    std::string key;
    int line = 0;  // in its file, from 1
};

// One line of a list, read.
struct ListLine {
    enum Kind { NOTHING, ENTRY, BAD } kind = NOTHING;  // NOTHING: blank or a comment
    ListEntry entry;                                   // ENTRY
    std::string problem;                               // BAD: what is wrong with it, printable
};
// Reads a line without its end (a CR before it is taken off). `country` is
// the country calling code numbers are compared for ("" for none).
ListLine readListLine(const std::string& line, const std::string& country);

// A string hash that looks up a view without making a string of it.
struct ViewHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using KeyIndex = std::unordered_map<std::string, size_t, ViewHash, std::equal_to<>>;

struct ScreeningList {
    std::string country;                // the country calling code its numbers were read for
    std::vector<ListEntry> entries;     // in the file's order
    std::vector<std::string> warnings;  // "FILE:LINE: what is wrong; the line is left out", printable
    // The entries by key, each key's first entry in the file winning.
    KeyIndex numbers, prefixes, names;
    // The lengths of the prefixes and the names there are, longest first.
    std::vector<size_t> prefixLengths, nameLengths;
    std::array<long, CALLER_WORDS> words{-1, -1, -1, -1};  // the first entry of each word, -1 for none
};

// The list a text gives. `file` names it in the warnings. Lines past
// LONGEST_LIST_LINE bytes, and lines with a control character other than a
// tab (C0, DEL, or C1 in UTF-8), are warned of and left out like any line
// that is no entry.
ScreeningList readScreeningList(const std::string& text, const std::string& file, const std::string& country);

// The words as a list writes them: "private", "out-of-area", "anonymous", "no-caller-id".
const char* callerWordText(CallerWord word);
