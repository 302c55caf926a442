// The way out of the program: the exit code, the error report, and the line
// that says call forwarding was left on.
#include "shell/errors.h"

#include <gtest/gtest.h>

#include <functional>

#include "monitor/forwarding.h"
#include "platform/dos.h"
#include "tests/support/sim_fixture.h"

namespace {

class ProgramEnd : public SimTest {};

TEST_F(ProgramEnd, ForwardingLeftOnIsSaidAfterEveryOtherLine) {
    struct Case {
        const char* what;
        ExchangeForwarding forwarding;
        std::function<void()> program;
        int code;
        std::vector<std::string> errorLines;  // the ERR lines of the transcript, in order
    };
    const Case cases[] = {
        {"an abort exit while forwarding is on", {true, "555-0100"}, [] { dos::exitProgram(251); }, 251,
         {"Call forwarding was left on 555-0100"}},
        {"a run-time error while forwarding is on", {true, "555-0100"}, [] { raiseError(ERR_DISK_FULL); },
         EXIT_RUNTIME_ERROR, {"Error # 61 ", "Call forwarding was left on 555-0100"}},
        {"forwarding set with no number", {true, ""}, [] { dos::exitProgram(12); }, 12,
         {"Call forwarding was left on"}},
        {"forwarding cancelled before the exit", {false, ""}, [] { dos::exitProgram(255); }, 255, {}},
        {"a run-time error with forwarding off", {false, ""}, [] { raiseError(ERR_DISK_FULL); },
         EXIT_RUNTIME_ERROR, {"Error # 61 "}},
    };
    for (const auto& c : cases) {
        size_t before = transcriptText().size();
        exchangeForwarding = c.forwarding;
        EXPECT_EQ(runUnderErrorHandler(c.program), c.code) << c.what;
        std::vector<std::string> got;
        std::string text = transcriptText().substr(before);
        for (size_t at = text.find(" ERR \""); at != std::string::npos; at = text.find(" ERR \"", at + 1)) {
            std::string line = text.substr(at + 6, text.find('\n', at) - at - 7);
            got.push_back(line.substr(0, line.find("    at Compiler")));  // the location moves with every edit
        }
        EXPECT_EQ(got, c.errorLines) << c.what;
    }
    exchangeForwarding = ExchangeForwarding{};
}

}  // namespace
