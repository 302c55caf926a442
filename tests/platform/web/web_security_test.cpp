#include "platform/web/web_security.h"

#include <gtest/gtest.h>

namespace {

TEST(WebSecurity, TheLogin) {
    // "korvel:s3cret" and others, as a browser sends them.
    struct Case {
        std::string field;
        bool matches;
    };
    for (const Case& c : std::vector<Case>{
             {"Basic a29ydmVsOnMzY3JldA==", true},
             {"basic a29ydmVsOnMzY3JldA==", true},
             {"Basic   a29ydmVsOnMzY3JldA==  ", true},
             {"Basic a29ydmVsOnMzY3JldA", false},    // padding missing
             {"Basic a29ydmVsOnMzY3JldB==", false},  // the same bytes, spelt another way
             {"Basic a29ydmVsOnMzY3JldQ==", false},  // another password
             {"Basic a29ydmVsOnMzY3JldA==a", false},
             {"Basic YWRtaW46czNjcmV0", false},  // admin:s3cret
             {"Basic a29ydmVsOg==", false},      // korvel: with no password
             {"Bearer a29ydmVsOnMzY3JldA==", false},
             {"Basic ", false},
             {"", false},
             {"Basic !!!!", false},
         })
        EXPECT_EQ(basicLoginMatches(c.field, "korvel", "s3cret"), c.matches) << c.field;
    std::string decoded;
    EXPECT_TRUE(decodeBase64("", decoded));
    EXPECT_TRUE(decodeBase64("YQ==", decoded));
    EXPECT_EQ(decoded, "a");
    EXPECT_FALSE(decodeBase64("Y===", decoded));
    EXPECT_FALSE(decodeBase64("YQ=a", decoded));
}

TEST(WebSecurity, SecretsCompareWhole) {
    EXPECT_TRUE(sameSecret("abc", "abc"));
    EXPECT_FALSE(sameSecret("abc", "abd"));
    EXPECT_FALSE(sameSecret("abc", "abcd"));
    EXPECT_FALSE(sameSecret("", "a"));
    EXPECT_TRUE(sameSecret("", ""));
}

// On the loopback only the loopback's names with the port reach the page:
// a name of another site that leads to 127.0.0.1 does not.
TEST(WebSecurity, TheHostItAnswersTo) {
    struct Case {
        std::string host;
        bool loopback, allowed;
    };
    for (const Case& c : std::vector<Case>{
             {"127.0.0.1:8080", true, true},
             {"localhost:8080", true, true},
             {"LOCALHOST:8080", true, true},
             {"127.0.0.2:8080", true, true},
             {"[::1]:8080", true, true},
             {"127.0.0.1:8081", true, false},
             {"127.0.0.1", true, false},
             {"evil.example:8080", true, false},
             {"127.evil.example:8080", true, false},
             {"[::2]:8080", true, false},
             {"[::1]x", true, false},
             {"", true, false},
             {"korvel.home:8080", false, true},
             {"", false, false},
         })
        EXPECT_EQ(hostAllowed(c.host, 8080, c.loopback), c.allowed) << c.host;
    EXPECT_TRUE(hostAllowed("localhost", 80, true));
}

TEST(WebSecurity, AChangeComesFromThePageItself) {
    ChangeCheck check{"http", "t0k3n"};
    HeaderFields good{{"host", "127.0.0.1:8080"},
                      {"origin", "http://127.0.0.1:8080"},
                      {"sec-fetch-site", "same-origin"},
                      {"x-korvel-token", "t0k3n"}};
    EXPECT_EQ(changeRefusedBecause(good, check), "");
    struct Case {
        std::string field, value, why;
    };
    for (const Case& c : std::vector<Case>{
             {"sec-fetch-site", "cross-site", "the request comes from another site (cross-site)"},
             {"sec-fetch-site", "same-site", "the request comes from another site (same-site)"},
             {"sec-fetch-site", "", ""},  // an older browser sends none: Origin and the token decide
             {"origin", "http://evil.example", "the request comes from another origin"},
             {"origin", "null", "the request comes from another origin"},
             {"origin", "https://127.0.0.1:8080", "the request comes from another origin"},
             {"origin", "", "the request names no Origin"},
             {"x-korvel-token", "t0k3N", "the request does not carry its session's token"},
             {"x-korvel-token", "", "the request does not carry its session's token"},
         }) {
        HeaderFields fields = good;
        if (c.value.empty())
            fields.erase(c.field);
        else
            fields[c.field] = c.value;
        EXPECT_EQ(changeRefusedBecause(fields, check), c.why) << c.field << ": " << c.value;
    }
    EXPECT_EQ(changeRefusedBecause(good, ChangeCheck{"http", ""}), "the request belongs to no session of this page");
}

TEST(WebSecurity, CookiesAndSessions) {
    EXPECT_EQ(cookieValue("a=1; korvel-session=abc; b=2", "korvel-session"), "abc");
    EXPECT_EQ(cookieValue("korvel-session=abc", "korvel-session"), "abc");
    EXPECT_EQ(cookieValue("xkorvel-session=abc", "korvel-session"), "");
    EXPECT_EQ(cookieValue("", "korvel-session"), "");

    int made = 0;
    WebSessions sessions(2, [&](size_t n) { return std::string(n, static_cast<char>('a' + made++)); });
    std::string t1, t2, t3;
    std::string s1 = sessions.open(1, t1);
    std::string s2 = sessions.open(2, t2);
    EXPECT_NE(s1, s2);
    EXPECT_EQ(sessions.tokenOf(s1, 3), t1);  // used again: s2 is now the older
    std::string s3 = sessions.open(4, t3);
    EXPECT_EQ(sessions.tokenOf(s2, 5), "");
    EXPECT_EQ(sessions.tokenOf(s1, 5), t1);
    EXPECT_EQ(sessions.tokenOf(s3, 5), t3);
    EXPECT_EQ(sessions.tokenOf("", 5), "");
    EXPECT_EQ(hexText("\x01\xab"), "01ab");
    EXPECT_EQ(randomBytes(32).size(), 32u);
    EXPECT_NE(randomBytes(16), randomBytes(16));
}

}  // namespace
