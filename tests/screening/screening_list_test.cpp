/*
 * These tests check how one line of a caller list is parsed and how a whole list is built from
 * such lines. Single lines are turned into a short string that shows either the entry, "nothing"
 * or the problem, so a table of line and expected string covers the grammar. The later tests read
 * complete texts and check the entries with their line numbers, the warnings for lines left out,
 * and the indexes used for lookup by number, prefix, name and word.
 */
#include "screening/screening_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The switch has no default, so a compiler can warn when a new kind is not handled here. The "?"
// is for a value outside the enum.
const char* kindName(PatternKind kind) {
    switch (kind) {
    case PatternKind::NUMBER: return "number";
    case PatternKind::PREFIX: return "prefix";
    case PatternKind::NAME: return "name";
    case PatternKind::WORD: return "word";
    }
    return "?";
}

// An entry in a few words: "number 5551234567 [+1 555 123 4567] reason".
std::string brief(const ListEntry& e) {
    // The key is the form that is compared and the pattern in brackets is the spelling in the
    // file, so one string shows both: "1900*" gives "prefix 900 [1900*]".
    std::string s = std::string(kindName(e.kind)) + " " + e.key + " [" + e.pattern + "]";
    if (!e.text.empty()) s += " " + e.text;
    return s;
}

std::string readLine(const std::string& line, const std::string& country = "1") {
    ListLine read = readListLine(line, country);
    // The kind is looked at first because a blank, comment or bad line has no entry to show.
    if (read.kind == ListLine::NOTHING) return "nothing";
    if (read.kind == ListLine::BAD) return "bad: " + read.problem;
    return brief(read.entry);
}

TEST(ListLines, EachKindOfPatternWithItsText) {
    struct Case {
        std::string line, read;
    };
    // A number's key is its national form, a name's key is its lower-case form without the quotes,
    // and a word's key is lower-case too. The pattern keeps case and quotes. A "#" begins a
    // comment only after a blank and outside quotes: "Flat#2" stays whole. A byte order mark is
    // also skipped in the middle of a list, where joining two files can leave one.
    for (const Case& c : std::vector<Case>{
             {"+1 (555) 123-4567", "number 5551234567 [+1 (555) 123-4567]"},
             {"555.123.4567 Telemarketer", "number 5551234567 [555.123.4567] Telemarketer"},
             {"  555-123-4567\tcar warranty  ", "number 5551234567 [555-123-4567] car warranty"},
             {"5551234567 (spam) calls", "number 5551234567 [5551234567] (spam) calls"},
             {"1900* premium rate", "prefix 900 [1900*] premium rate"},
             {"+1900*", "prefix 900 [+1900*]"},
             {"\"V123456789\"", "name v123456789 [\"V123456789\"]"},
             {"\"Spam Likely\" the exchange's own warning",
              "name spam likely [\"Spam Likely\"] the exchange's own warning"},
             {"\"#1 PIZZA\" # a # inside quotes is the name's", "name #1 pizza [\"#1 PIZZA\"]"},
             {"private withheld numbers", "word private [private] withheld numbers"},
             {"Out-Of-Area", "word out-of-area [Out-Of-Area]"},
             {"anonymous", "word anonymous [anonymous]"},
             {"no-caller-id no caller ID at all", "word no-caller-id [no-caller-id] no caller ID at all"},
             // A comment ends the text; a "#" inside a word does not begin one.
             {"5551234 Aunt May # my aunt", "number 5551234 [5551234] Aunt May"},
             {"5551234 Flat#2", "number 5551234 [5551234] Flat#2"},
             {"5551234 # only a comment", "number 5551234 [5551234]"},
             // A text that would read otherwise is quoted, and the quotes are not its own.
             {"5551234 \"2nd line\"", "number 5551234 [5551234] 2nd line"},
             {"5551234 \"a # in the text\"  # and a comment", "number 5551234 [5551234] a # in the text"},
             {"5551234 \"unclosed", "number 5551234 [5551234] \"unclosed"},
             {"5551234\r", "number 5551234 [5551234]"},
             {"\xEF\xBB\xBF"
              "5551234 where two lists were put together",
              "number 5551234 [5551234] where two lists were put together"},
             {"", "nothing"},
             {"   \t ", "nothing"},
             {"# a comment", "nothing"},
             {"   # an indented comment", "nothing"},
         })
        EXPECT_EQ(readLine(c.line), c.read) << c.line;
}

TEST(ListLines, EveryKindOfBadLineSaysWhatIsWrong) {
    struct Case {
        // Only a part of the message, searched for anywhere in it, so the rest of the wording may
        // change without breaking the case.
        std::string line, problem;
    };
    // The line with the NUL byte is built with its length, 9, because a plain literal would end
    // before that byte. The C1 control character arrives as the two UTF-8 bytes C2 9B, so a check
    // for bytes below 0x20 alone would miss it.
    for (const Case& c : std::vector<Case>{
             {"hello",
              "\"hello\" is none of a number, a prefix ending in \"*\", a name in double quotes, private, "
              "out-of-area, anonymous and no-caller-id"},
             {"privat", "\"privat\" is none of"},
             {"()-", "\"()-\" holds no digit"},
             {"+ spam", "\"+\" holds no digit"},
             {"555-1234x", "\"555-1234x\" is not a number: put a blank between a number and its text"},
             {"5551234 2nd line", "\"5551234 2nd\" is not a number: put a blank"},
             {"1900*5", "\"1900*5\": a \"*\" ends a prefix, and only a blank may follow it"},
             {"1900**", "\"1900**\": a \"*\" ends a prefix"},
             {"1900 *", "\"1900 *\": a prefix's \"*\" follows its last digit, with no blank between"},
             {"123456789012345678901234567890123", "has more than 32 digits"},
             {"\"SPAM", "\"\"SPAM\": a quoted name has no closing quote"},
             {"\"\" nobody", "\"\" names no name"},
             {"\"SPAM\"*", "\"\"SPAM\"*\": a name takes no \"*\""},
             {"\"SPAM\"x", "put a blank between a quoted name and its text"},
             {"5551234 \"reason\" more", "after the quoted text \"\"reason\"\" comes more than a comment"},
             {"5551234 bell\a", "the line holds a control character"},
             {"5551234 \x1b[31mred", "the line holds a control character"},
             {"5551234 \xc2\x9b"
              "31mred",
              "the line holds a control character"},
             {std::string("5551234 \0", 9), "the line holds a control character"},
             {"5551234 " + std::string(1100, 'x'), "the line is longer than 1024 bytes"},
         }) {
        std::string read = readLine(c.line);
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // the result begins with "bad: ".
        EXPECT_EQ(read.rfind("bad: ", 0), 0u) << c.line << " -> " << read;
        EXPECT_NE(read.find(c.problem), std::string::npos) << c.line << " -> " << read;
        // The message quotes parts of the line, which may hold control bytes; none of them may
        // reach the place where it is shown.
        for (unsigned char ch : read) EXPECT_TRUE(ch >= 0x20 && ch != 0x7F) << c.line << " gives a control byte";
    }
}

TEST(ListLines, NumbersAreReadForTheCountry) {
    EXPECT_EQ(readLine("+44 20 7555 0123 the dentist", "44"), "number 2075550123 [+44 20 7555 0123] the dentist");
    // Read for country 1, a number of country 44 keeps its code and a "+", so it cannot be
    // confused with a national number of the same digits.
    EXPECT_EQ(readLine("+44 20 7555 0123", "1"), "number +442075550123 [+44 20 7555 0123]");
    // With no country set, the 1 is not known to be a country code and stays in the key.
    EXPECT_EQ(readLine("+1 555 123 4567", ""), "number 15551234567 [+1 555 123 4567]");
    EXPECT_EQ(readLine("0044 70*", "44"), "prefix 70 [0044 70*]");
}

// A list with a bad line of every kind: each is warned of with its file and
// line, and every good line around them is read and found.
TEST(ScreeningLists, BadLinesAreWarnedOfAndTheRestIsRead) {
    std::string text =
        "\xEF\xBB\xBF# blocked callers\r\n"
        "hello\r\n"
        "+1 555 123 4567 telemarketer\r\n"
        "555-1234x\r\n"
        "1900* premium\r\n"
        "\"SPAM\r\n"
        "\"Spam Likely\"\r\n"
        "1900*5\r\n"
        "bad\x1b[2Jline\r\n"
        "private\r\n"
        "5551234 " +
        std::string(2000, 'y') +
        "\r\n"
        "5550000 the last, with no line end";
    ScreeningList list = readScreeningList(text, "blocked.txt", "1");
    std::vector<std::string> entries;
    for (const ListEntry& e : list.entries) entries.push_back(std::to_string(e.line) + " " + brief(e));
    EXPECT_EQ(entries, (std::vector<std::string>{"3 number 5551234567 [+1 555 123 4567] telemarketer",
                                                 "5 prefix 900 [1900*] premium", "7 name spam likely [\"Spam Likely\"]",
                                                 "10 word private [private]",
                                                 "12 number 5550000 [5550000] the last, with no line end"}));
    std::vector<std::string> places;
    for (const std::string& w : list.warnings) {
        // Cuts the warning at its second colon: "blocked.txt:2: ..." becomes "blocked.txt:2".
        // Later colons belong to the message.
        places.push_back(w.substr(0, w.find(':', w.find(':') + 1)));
        EXPECT_NE(w.find("; the line is left out"), std::string::npos) << w;
        // The lines end in CRLF and one holds an escape sequence; neither may show up in a
        // warning.
        EXPECT_EQ(w.find_first_of("\r\n\x1b"), std::string::npos) << w;
    }
    EXPECT_EQ(places, (std::vector<std::string>{"blocked.txt:2", "blocked.txt:4", "blocked.txt:6", "blocked.txt:8",
                                                "blocked.txt:9", "blocked.txt:11"}));
    EXPECT_EQ(list.numbers.count("5551234567"), 1u);
    EXPECT_EQ(list.prefixes.count("900"), 1u);
    // The length is that of the key 900, not of "1900*" as written.
    EXPECT_EQ(list.prefixLengths, (std::vector<size_t>{3}));
    EXPECT_EQ(list.words[static_cast<size_t>(CallerWord::PRIVATE)], 3);
}

TEST(ScreeningLists, TheFirstEntryOfAKeyIsIndexedAndTheLengthsOnce) {
    ScreeningList list = readScreeningList(
        "555 1234 first\n5551234 second\n1900* a\n+1 900* b\n44* c\n\"AB\"\n\"ab\" again\n\"xyz\"\n", "l.txt", "1");
    // Repeated keys stay in the list of entries; only the indexes leave them out.
    ASSERT_EQ(list.entries.size(), 8u);
    // "555 1234" and "5551234" have the same key, and the index keeps entry 0, so a match shows
    // the text "first". In the same way 900 leads to entry 2 and "ab" to entry 5.
    EXPECT_EQ(list.numbers.at("5551234"), 0u);
    EXPECT_EQ(list.prefixes.at("900"), 2u);
    EXPECT_EQ(list.prefixLengths, (std::vector<size_t>{3, 2}));
    EXPECT_EQ(list.names.at("ab"), 5u);
    // The longest comes first, whatever the order in the file: "AB" with 2 characters is listed
    // before "xyz" with 3. The length 2 appears once although two entries have it.
    EXPECT_EQ(list.nameLengths, (std::vector<size_t>{3, 2}));
}

}  // namespace
