#include "screening/numbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The ways of writing one number that the country rule makes one.
struct Spellings {
    std::string country;
    std::string national;
    std::vector<std::string> written;
};

const std::vector<Spellings> SAME_NUMBER = {
    {"1",
     "5551234567",
     {"+1 555 123 4567", "001 555 123 4567", "011 1 555 123 4567", "15551234567", "1-555-123-4567", "(555) 123-4567",
      "555.123.4567", "5551234567"}},
    {"44",
     "2075550123",
     {"+44 20 7555 0123", "0044 20 7555 0123", "020 7555 0123", "+44 (0)20 7555 0123", "02075550123"}},
    // A country whose numbers keep their leading 0 after the country code still gives one form for both.
    {"39", "612345678", {"+39 06 1234 5678", "0039 06 12345678", "06 1234 5678"}},
};

TEST(NationalNumber, TheSpellingsOfOneNumberAreOneNumber) {
    for (const Spellings& s : SAME_NUMBER)
        for (const std::string& written : s.written)
            EXPECT_EQ(nationalNumber(written, s.country), s.national) << written << " for country " << s.country;
}

TEST(NationalNumber, OtherCountriesAndNoCountry) {
    struct Case {
        std::string written, country, national;
    };
    for (const Case& c : std::vector<Case>{
             // Another country's number keeps its code, after a "+", and never meets a national one.
             {"+44 20 7555 0123", "1", "+442075550123"},
             {"011 44 20 7555 0123", "1", "+442075550123"},
             {"+1 555 123 4567", "44", "+15551234567"},
             {"001 555 123 4567", "44", "+15551234567"},
             // 011 is the international prefix of country 1 alone.
             {"011 555 1234", "44", "115551234"},
             // Without a country the digits are compared as they are, the "+" aside.
             {"+1 555 123 4567", "", "15551234567"},
             {"001 555 123 4567", "", "0015551234567"},
             {"(555) 123-4567", "", "5551234567"},
             // A local number stays as it is; a "+" counts only before the digits.
             {"555-1234", "1", "5551234"},
             {"555+1234", "1", "5551234"},
             // No digit, no number.
             {"", "1", ""},
             {"+()- .", "44", ""},
             {"private", "", ""},
         })
        EXPECT_EQ(nationalNumber(c.written, c.country), c.national) << c.written << " for country " << c.country;
}

TEST(NationalNumber, APrefixIsComparedInTheSameForm) {
    // 1900* and +1900* both mean the numbers beginning 900 for country 1.
    for (const char* prefix : {"1900*", "+1900*", "1 900*", "001 900*", "900*"})
        EXPECT_EQ(nationalNumber(prefix, "1"), "900") << prefix;
    for (const char* prefix : {"+4470*", "070*", "0044 70*"}) EXPECT_EQ(nationalNumber(prefix, "44"), "70") << prefix;
}

TEST(PlausibleNumber, DigitsPlusStarBlanksAndDashesUpTo32) {
    for (const char* number : {"5551234", "+1 555 123 4567", "555-1234", "1900*", "+4470*", "  5551234  ",
                               "12345678901234567890123456789012"})
        EXPECT_TRUE(plausibleNumber(number)) << number;
    for (const char* number :
         {"", "+", "*", "+*", " - ", "(555) 123-4567", "555.123.4567", "555*1234", "1900**", "55+5", "-+555", "555x",
          "last", "5551234\n", "555\x1b[31m", "123456789012345678901234567890123"})
        EXPECT_FALSE(plausibleNumber(number)) << number;
}

}  // namespace
