// The README's demo line, run in virtual time: calls of each cadence for
// over an hour, classified and logged, with every action of the demo's
// configuration taking its turn: forwarding on and off, notify calls for
// the calls of four bursts, answer-beep-hangup in its window, a wake-up call.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "scenario/runner.h"
#include "tests/support/sim_fixture.h"

namespace {

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(DemoLine, CallsAreLoggedAndEveryActionTakesItsTurn) {
    Scenario demo = loadScenario(KORVEL_SOURCE_DIR "/docs/demo-line.scn");
    std::vector<std::string> calls;  // the log line each call gets, up to " on "
    long long lastCall = 0;
    for (const auto& ev : demo.line.events) {
        if (ev.kind != "call") continue;
        // A ring of these cadences is one burst (LL) or two (SS, SL).
        int bursts = std::stoi(ev.words[1]) * (ev.words[0] == "LL" ? 1 : 2);
        calls.push_back("Incoming Call " + ev.words[0] + " " + std::to_string(bursts) + " rings");
        lastCall = ev.at;
    }
    EXPECT_GE(lastCall, 3600LL * 1000000) << "the demo calls for at least an hour";

    std::string dir = scratchDirectory("demo-line");
    std::ostringstream out;
    EXPECT_EQ(runScenario(demo, dir, out), 0);
    std::string transcript = out.str();

    // The log follows the calls in order. A call that comes while the
    // program dials is not heard (the line is busy for it). One taken by
    // answer-beep-hangup is logged as such, its cadence told from its first
    // burst alone (which cannot always tell SS from SL).
    std::ifstream log(dir + "/DEMO.LOG");
    size_t next = 0, logged = 0, answered = 0;
    for (std::string line; std::getline(log, line);) {
        std::string head = line.substr(0, line.find(" on "));
        bool abh = head.rfind("A-B-H Call ", 0) == 0;
        while (!abh && next < calls.size() && calls[next] != head) ++next;
        ASSERT_LT(next, calls.size()) << "a logged call that did not ring: " << line;
        ++next, ++logged;
        if (abh) ++answered;
    }
    EXPECT_GE(logged, calls.size() - 5);
    EXPECT_GE(answered, 3u);
    EXPECT_EQ(count(transcript, "TX \"ATAR<CR>\""), answered);

    size_t on = transcript.find("EXCHANGE forwarding to 5550100");
    ASSERT_NE(on, std::string::npos);
    EXPECT_NE(transcript.find("EXCHANGE forwarding off", on), std::string::npos);
    EXPECT_GE(count(transcript, "EXCHANGE call to 5550142 then \",,42#\""), 15u);
    EXPECT_EQ(count(transcript, "EXCHANGE call to 5550199 then \",,,,9191,9191\""), 1u);
}

}  // namespace
