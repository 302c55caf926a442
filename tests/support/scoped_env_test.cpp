// The scoped environment puts back what each variable held, set or unset,
// however often the test changed it.
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

std::optional<std::string> value(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

TEST(ScopedEnv, EachVariableIsPutBackAsItWas) {
    ::setenv("KORVEL_TEST_SET", "before", 1);
    ::unsetenv("KORVEL_TEST_UNSET");
    {
        ScopedEnv env;
        env.set("KORVEL_TEST_SET", "during");
        env.unset("KORVEL_TEST_SET");
        env.set("KORVEL_TEST_SET", "again");
        env.set("KORVEL_TEST_UNSET", "");
        EXPECT_EQ(value("KORVEL_TEST_SET"), "again");
        EXPECT_EQ(value("KORVEL_TEST_UNSET"), "");
    }
    EXPECT_EQ(value("KORVEL_TEST_SET"), "before");
    EXPECT_EQ(value("KORVEL_TEST_UNSET"), std::nullopt);
    ::unsetenv("KORVEL_TEST_SET");
}

}  // namespace
