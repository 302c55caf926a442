/*
 * Turns a list's text into entries and the indexes that a check looks them up in.
 * readScreeningList cuts the text into lines and hands each to readListLine, which cleans it and
 * picks a reader by its first character that is not a blank: a quote for a name, a number's
 * character for a number or prefix, anything else for a word. The readers give back an entry with
 * its key, or a BAD line whose problem becomes a warning. The indexes hold positions in the
 * entries vector, so its order must not change once they are filled.
 */
#include "screening/screening_list.h"

#include <algorithm>

#include "screening/entry_text.h"
#include "screening/numbers.h"

namespace {
// In the order of CallerWord, whose values index this table and a list's words. They must be in
// lower case, because wordLine compares them with a lowered word.
constexpr const char* CALLER_WORD_TEXTS[CALLER_WORDS] = {"private", "out-of-area", "anonymous", "no-caller-id"};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string lowerCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trimmed(const std::string& s) {
    size_t from = 0, to = s.size();
    while (from < to && isBlank(s[from])) ++from;
    while (to > from && isBlank(s[to - 1])) --to;
    return s.substr(from, to - from);
}

// A piece of a bad line for its warning: printable, and short enough to read.
std::string shown(const std::string& s) {
    std::string text = printableText(s);
    // 37 characters and the three dots make 40 again.
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return "\"" + text + "\"";
}

ListLine bad(const std::string& problem) {
    ListLine line;
    line.kind = ListLine::BAD;
    line.problem = problem;
    return line;
}

// Where the comment of `rest` begins: a "#" at its start or after a blank,
// outside a quoted text; npos for none.
size_t commentAt(const std::string& rest) {
    // In "Acme #1" the "#" follows a blank and starts a comment, leaving "Acme"; in "Acme#1" it is
    // part of the text. Quoted, "Acme #1" keeps it as well.
    bool quoted = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '"') quoted = !quoted;
        if (rest[i] == '#' && !quoted && (i == 0 || isBlank(rest[i - 1]))) return i;
    }
    return std::string::npos;
}

// The entry's text: what follows its pattern, up to a comment, blanks taken
// off; in double quotes when it holds what would read otherwise (a "#", a
// number's characters in front), which are taken off.
bool entryText(const std::string& rest, std::string& text, std::string& problem) {
    std::string body = rest;
    if (size_t at = commentAt(body); at != std::string::npos) body.erase(at);
    body = trimmed(body);
    // An opening quote that is never closed is only a character of the text.
    if (size_t close = body.find('"', 1); body.size() >= 2 && body.front() == '"' && close != std::string::npos) {
        // The comment and the blanks are gone by now, so the closing quote has to be the last
        // character.
        if (close + 1 != body.size()) {
            problem = "after the quoted text " + shown(body.substr(0, close + 1)) + " comes more than a comment";
            return false;
        }
        body = body.substr(1, close - 1);
    }
    text = body;
    return true;
}

// The line's characters from `from` up to a blank.
std::string firstWord(const std::string& line, size_t from) {
    size_t end = from;
    while (end < line.size() && !isBlank(line[end])) ++end;
    return line.substr(from, end - from);
}

// What follows a pattern must be a blank, a comment or nothing.
bool endsThere(const std::string& line, size_t at) { return at >= line.size() || isBlank(line[at]); }

// The scan runs over all of a number's characters, but the pattern ends at the last digit. In
// "555-0142 (cell)" it reaches the "c", yet the pattern is "555-0142" and the text "(cell)".
// Digits at the start of an unquoted text would be drawn into the number: "555-0142 24 hours" has
// the pattern "555-0142 24".
ListLine numberLine(const std::string& line, size_t from, const std::string& country) {
    size_t end = from;
    size_t lastDigit = std::string::npos;
    size_t digits = 0;
    while (end < line.size() && isNumberCharacter(line[end])) {
        if (isDigit(line[end])) {
            lastDigit = end;
            ++digits;
        }
        ++end;
    }
    if (lastDigit == std::string::npos) return bad(shown(firstWord(line, from)) + " holds no digit");
    size_t patternEnd = lastDigit + 1;
    ListLine read;
    read.kind = ListLine::ENTRY;
    ListEntry& entry = read.entry;
    entry.kind = PatternKind::NUMBER;
    if (patternEnd < line.size() && line[patternEnd] == '*') {
        entry.kind = PatternKind::PREFIX;
        ++patternEnd;
    }
    // Refuses "5550142x" as well as "1900*5", rather than guess where the number was meant to end.
    if (!endsThere(line, patternEnd)) {
        std::string what = line.substr(from, patternEnd - from) + firstWord(line, patternEnd);
        if (entry.kind == PatternKind::PREFIX || line[patternEnd] == '*')
            return bad(shown(what) + ": a \"*\" ends a prefix, and only a blank may follow it");
        return bad(shown(what) + " is not a number: put a blank between a number and its text");
    }
    // Counts digits alone, so brackets, blanks and dashes do not use up the limit.
    if (digits > LONGEST_NUMBER) return bad(shown(line.substr(from, patternEnd - from)) + " has more than 32 digits");
    entry.pattern = line.substr(from, patternEnd - from);
    // The pattern may still end in "*" here; nationalNumber passes over it, and the kind alone
    // tells a prefix from a number.
    entry.key = nationalNumber(entry.pattern, country);
    // Without this, "1900 *" would be taken as the number 1900 with the text "*", and would match
    // far less than a prefix does.
    if (entry.kind == PatternKind::NUMBER && trimmed(line.substr(patternEnd)).rfind('*', 0) == 0)
        return bad(shown(entry.pattern + " *") + ": a prefix's \"*\" follows its last digit, with no blank between");
    if (!entryText(line.substr(patternEnd), entry.text, read.problem)) return bad(read.problem);
    return read;
}

ListLine nameLine(const std::string& line, size_t from) {
    size_t close = line.find('"', from + 1);
    if (close == std::string::npos) return bad(shown(line.substr(from)) + ": a quoted name has no closing quote");
    // An empty key has length 0 and would be found in any caller's name that is not empty.
    if (close == from + 1) return bad("\"\" names no name");
    if (!endsThere(line, close + 1)) {
        if (line[close + 1] == '*') return bad(shown(line.substr(from, close + 2 - from)) + ": a name takes no \"*\"");
        return bad(shown(line.substr(from)) + ": put a blank between a quoted name and its text");
    }
    ListLine read;
    read.kind = ListLine::ENTRY;
    read.entry.kind = PatternKind::NAME;
    read.entry.pattern = line.substr(from, close + 1 - from);
    // The quotes are left off but blanks inside them stay, so they count in the comparison. Only A
    // to Z are lowered, just as the check lowers the caller's name.
    read.entry.key = lowerCase(line.substr(from + 1, close - from - 1));
    if (!entryText(line.substr(close + 1), read.entry.text, read.problem)) return bad(read.problem);
    return read;
}

ListLine wordLine(const std::string& line, size_t from) {
    size_t end = from;
    while (end < line.size() && !isBlank(line[end])) ++end;
    std::string word = line.substr(from, end - from);
    std::string key = lowerCase(word);
    for (size_t i = 0; i < CALLER_WORDS; ++i) {
        if (key != CALLER_WORD_TEXTS[i]) continue;
        ListLine read;
        read.kind = ListLine::ENTRY;
        read.entry.kind = PatternKind::WORD;
        // The pattern keeps the spelling of the list, such as "Private", while the key is
        // "private".
        read.entry.pattern = word;
        read.entry.key = key;
        if (!entryText(line.substr(end), read.entry.text, read.problem)) return bad(read.problem);
        return read;
    }
    return bad(shown(word) +
               " is none of a number, a prefix ending in \"*\", a name in double quotes, private, out-of-area, "
               "anonymous and no-caller-id");
}

void sortLongestFirst(std::vector<size_t>& lengths) {
    // The sort must come first, since std::unique drops only neighbours that are equal: 4, 7, 4
    // becomes 7, 4, 4 and then 7, 4.
    std::sort(lengths.begin(), lengths.end(), std::greater<>());
    lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
}
}  // namespace

const char* callerWordText(CallerWord word) { return CALLER_WORD_TEXTS[static_cast<size_t>(word)]; }

ListLine readListLine(const std::string& raw, const std::string& country) {
    std::string line = raw;
    // The CR has to go before the check for control characters, which would otherwise refuse each
    // line of a file with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A byte-order mark is no part of a line: at the file's start, or where
    // files were put one after another.
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (line.size() > LONGEST_LIST_LINE) return bad("the line is longer than 1024 bytes");
    // C0 and DEL, and C1 as UTF-8 writes it: no text of a list may carry a command to a terminal.
    for (size_t i = 0; i < line.size(); ++i) {
        auto c = static_cast<unsigned char>(line[i]);
        // In UTF-8, C1 is the byte C2 followed by 80 to 9F. C2 A0, a no-break space, is let
        // through.
        bool c1 = c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) <= 0x9F &&
                  static_cast<unsigned char>(line[i + 1]) >= 0x80;
        if ((c < 0x20 && c != '\t') || c == 0x7F || c1) return bad("the line holds a control character");
    }
    // A tab sets things apart as a blank does, and is shown as one.
    std::replace(line.begin(), line.end(), '\t', ' ');
    size_t from = 0;
    while (from < line.size() && isBlank(line[from])) ++from;
    if (from == line.size() || line[from] == '#') return {};
    if (line[from] == '"') return nameLine(line, from);
    // Punctuation counts too, so a line starting with "-" or "(" goes to numberLine and is told
    // that it holds no digit.
    if (isNumberCharacter(line[from])) return numberLine(line, from, country);
    return wordLine(line, from);
}

ScreeningList readScreeningList(const std::string& text, const std::string& file, const std::string& country) {
    ScreeningList list;
    list.country = country;
    std::vector<size_t> prefixLengths, nameLengths;
    size_t at = 0;
    // Blank, comment and bad lines are counted too, so the numbers agree with the file. A line end
    // at the very end of the text starts no further line.
    for (int number = 1; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        ListLine read = readListLine(text.substr(at, end - at), country);
        at = end + 1;
        if (read.kind == ListLine::BAD) {
            list.warnings.push_back(printableText(file) + ":" + std::to_string(number) + ": " + read.problem +
                                    "; the line is left out");
            continue;
        }
        if (read.kind == ListLine::NOTHING) continue;
        read.entry.line = number;
        // The position the entry will have once it is pushed below. The key refers into
        // read.entry, so the indexing has to be finished before that entry is moved away.
        size_t index = list.entries.size();
        const std::string& key = read.entry.key;
        switch (read.entry.kind) {
        // emplace leaves a key that is there already alone, which lets the first entry win. A
        // later duplicate still goes into the entries, but no index leads to it.
        case PatternKind::NUMBER: list.numbers.emplace(key, index); break;
        case PatternKind::PREFIX:
            if (list.prefixes.emplace(key, index).second) prefixLengths.push_back(key.size());
            break;
        case PatternKind::NAME:
            if (list.names.emplace(key, index).second) nameLengths.push_back(key.size());
            break;
        case PatternKind::WORD:
            for (size_t w = 0; w < CALLER_WORDS; ++w)
                if (key == CALLER_WORD_TEXTS[w] && list.words[w] < 0) list.words[w] = static_cast<long>(index);
            break;
        }
        list.entries.push_back(std::move(read.entry));
    }
    sortLongestFirst(prefixLengths);
    sortLongestFirst(nameLengths);
    list.prefixLengths = std::move(prefixLengths);
    list.nameLengths = std::move(nameLengths);
    return list;
}
