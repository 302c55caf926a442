#include "screening/verdict.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

dos::CallerReport caller(const std::string& number, const std::string& name = "", const std::string& privacy = "") {
    dos::CallerReport c;
    c.number = number;
    c.name = name;
    c.privacy = privacy;
    return c;
}

// The entry matched, as "line: pattern", or "-" for none.
std::string matched(const ScreeningList& list, const dos::CallerReport& who) {
    long found = matchingEntry(list, who);
    if (found < 0) return "-";
    const ListEntry& e = list.entries[static_cast<size_t>(found)];
    return std::to_string(e.line) + ": " + e.pattern;
}

// Every spelling of a number in the list is matched by every spelling of
// it in the caller ID, for each country's rule.
TEST(Matching, EverySpellingInTheListMeetsEverySpellingInTheCallerId) {
    struct Group {
        std::string country;
        std::vector<std::string> spellings;
        std::string other;  // a number that is not the same one
    };
    for (const Group& g : std::vector<Group>{
             {"1",
              {"+1 555 123 4567", "001 555 123 4567", "15551234567", "(555) 123-4567", "555.123.4567"},
              "+44 555 123 4567"},
             {"44", {"+44 20 7555 0123", "0044 20 7555 0123", "020 7555 0123"}, "+1 20 7555 0123"},
         }) {
        for (const std::string& listed : g.spellings) {
            ScreeningList list = readScreeningList(listed + " listed\n", "list.txt", g.country);
            ASSERT_EQ(list.entries.size(), 1u) << listed;
            for (const std::string& calling : g.spellings)
                EXPECT_EQ(matched(list, caller(calling)), "1: " + listed)
                    << "country " << g.country << ": " << calling << " against " << listed;
            EXPECT_EQ(matched(list, caller(g.other)), "-") << g.other << " against " << listed;
        }
    }
}

TEST(Matching, PrefixesNamesAndWords) {
    ScreeningList list = readScreeningList(
        "+1900* premium\n"            // 1
        "1 900 555* longer prefix\n"  // 2
        "\"SPAM\"\n"                  // 3
        "\"V1234\"\n"                 // 4
        "private withheld\n"          // 5
        "out-of-area\n"               // 6
        "no-caller-id\n",             // 7
        "blocked.txt", "1");
    struct Case {
        dos::CallerReport who;
        std::string entry;
    };
    for (const Case& c : std::vector<Case>{
             {caller("9001234567"), "1: +1900*"},
             {caller("+1 900 123 4567"), "1: +1900*"},
             {caller("19001234567"), "1: +1900*"},
             {caller("9005551234"), "2: 1 900 555*"},  // the longest prefix wins
             {caller("5559001234"), "-"},
             {caller("5551234567", "likely spam"), "3: \"SPAM\""},
             {caller("5551234567", "V1234SPAM"), "3: \"SPAM\""},  // two names: the first in the list
             {caller("5551234567", "CALL V12345"), "4: \"V1234\""},
             {caller("5551234567", "V123"), "-"},
             {caller("", "", "private"), "5: private"},
             {caller("", "SPAM", "private"), "3: \"SPAM\""},
             {caller("", "", "out-of-area"), "6: out-of-area"},
             {caller("", "", "anonymous"), "-"},
             {caller(""), "7: no-caller-id"},
             {caller("5551234567"), "-"},
             // A number that holds no digit is no number.
             {caller("UNKNOWN"), "-"},
         })
        EXPECT_EQ(matched(list, c.who), c.entry) << c.who.number << " / " << c.who.name << " / " << c.who.privacy;
}

TEST(Matching, TheCallersOwnNumberWinsOverAPrefixAndANameOverAWord) {
    ScreeningList list =
        readScreeningList("555* every 555\n\"SMITH\" a name\n5551234567 the number\nprivate\n", "l.txt", "1");
    EXPECT_EQ(matched(list, caller("5551234567", "SMITH JOHN")), "3: 5551234567");
    EXPECT_EQ(matched(list, caller("5559999999", "SMITH JOHN")), "1: 555*");
    EXPECT_EQ(matched(list, caller("", "SMITH JOHN", "private")), "2: \"SMITH\"");
}

TEST(Screening, TheModesDecide) {
    ScreeningList block =
        readScreeningList("5551111111 telemarketer\n5552222222 also blocked\nprivate\n", "blocked.txt", "1");
    ScreeningList allow = readScreeningList("5552222222 Aunt May\n\"SMITH\" the Smiths\n", "allowed.txt", "1");
    using M = dos::ScreeningMode;
    struct Case {
        M mode;
        dos::CallerReport who;
        ScreeningVerdict verdict;
        std::string entry, text;
        ScreeningListKind list;
        int line;
    };
    const auto B = ScreeningListKind::BLOCK, A = ScreeningListKind::ALLOW;
    const auto BLOCKED = ScreeningVerdict::BLOCKED, ALLOWED = ScreeningVerdict::ALLOWED, NONE = ScreeningVerdict::NONE;
    for (const Case& c : std::vector<Case>{
             {M::OFF, caller("5551111111"), NONE, "", "", B, 0},
             {M::BLOCK_LISTED, caller("5551111111"), BLOCKED, "5551111111", "telemarketer", B, 1},
             // The allow list wins over the block list.
             {M::BLOCK_LISTED, caller("555-222-2222"), ALLOWED, "5552222222", "Aunt May", A, 1},
             {M::BLOCK_LISTED, caller("", "SMITH J", "private"), ALLOWED, "\"SMITH\"", "the Smiths", A, 2},
             {M::BLOCK_LISTED, caller("", "", "private"), BLOCKED, "private", "", B, 3},
             {M::BLOCK_LISTED, caller("5553333333"), NONE, "", "", B, 0},
             {M::BLOCK_LISTED, caller(""), NONE, "", "", B, 0},
             // Allow-listed-only blocks everyone not allowed, withheld and missing caller ID too.
             {M::ALLOW_LISTED_ONLY, caller("5552222222"), ALLOWED, "5552222222", "Aunt May", A, 1},
             {M::ALLOW_LISTED_ONLY, caller("5553333333"), BLOCKED, "", "", A, 0},
             {M::ALLOW_LISTED_ONLY, caller("5551111111"), BLOCKED, "5551111111", "telemarketer", B, 1},
             {M::ALLOW_LISTED_ONLY, caller("", "", "anonymous"), BLOCKED, "", "", A, 0},
             {M::ALLOW_LISTED_ONLY, caller(""), BLOCKED, "", "", A, 0},
             // Log-only decides as block-listed does.
             {M::LOG_ONLY, caller("5551111111"), BLOCKED, "5551111111", "telemarketer", B, 1},
             {M::LOG_ONLY, caller("5553333333"), NONE, "", "", B, 0},
         }) {
        Screening s = screenCaller(block, allow, c.mode, c.who);
        std::string shown = c.who.number + "/" + c.who.name + "/" + c.who.privacy;
        EXPECT_EQ(s.verdict, c.verdict) << shown;
        EXPECT_EQ(s.entry, c.entry) << shown;
        EXPECT_EQ(s.text, c.text) << shown;
        EXPECT_EQ(s.listed, !c.entry.empty()) << shown;
        if (c.verdict != NONE) {
            EXPECT_EQ(s.list, c.list) << shown;
        }
        EXPECT_EQ(s.line, c.line) << shown;
        EXPECT_EQ(s.logOnly, c.mode == M::LOG_ONLY) << shown;
    }
}

TEST(Screening, TheReportCarriesTheVerdictTheEntryAndItsText) {
    ScreeningList block = readScreeningList("1900* premium rate\n", "blocked.txt", "1");
    ScreeningList allow;
    dos::ScreeningReport report =
        screeningReport(screenCaller(block, allow, dos::ScreeningMode::LOG_ONLY, caller("19005550000")));
    EXPECT_EQ(report, (dos::ScreeningReport{"blocked", "1900*", "premium rate", true}));
    report = screeningReport(screenCaller(block, allow, dos::ScreeningMode::BLOCK_LISTED, caller("5550000")));
    EXPECT_EQ(report, (dos::ScreeningReport{"none", "", "", false}));
    EXPECT_STREQ(verdictWord(ScreeningVerdict::ALLOWED), "allowed");
}

}  // namespace
