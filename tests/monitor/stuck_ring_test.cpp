// A ring indicator that stays on (a modem or cable at fault, a line left
// off hook at the exchange) is no call: a burst longer than any ring ends
// the call's timing, is said once, and monitoring goes on (keys, the
// periodic pass, the signs of life) without timing a ring until the
// indicator has gone off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "config/configfile.h"
#include "config/settings.h"
#include "platform/keys.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"

namespace {

class StuckRing : public LineTest {
protected:
    int count(const std::vector<std::string>& lines, const std::string& words) const {
        return static_cast<int>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& l) { return l.find(words) != std::string::npos; }));
    }
};

TEST_F(StuckRing, MonitoringGoesOnAndNoRingIsTimedUntilItGoesOff) {
    const struct {
        const char* what;
        std::vector<double> stuck;  // the indicator, from 10 s: on and off seconds
        const char* log;            // what the call log gets for it
    } cases[] = {
        {"from the first burst", {60.0, 1.0}, ""},
        {"at the second burst, after a ring", {2.0, 4.0, 60.0, 1.0}, " 1 rings on 01-03-2000 at 09:00\r\n"},
        {"at the third burst", {2.0, 4.0, 2.0, 4.0, 60.0, 1.0}, " 2 rings on 01-03-2000 at 09:00\r\n"},
    };
    const std::string said = "The ring indicator of COM1 stays on: no call is timed until it goes off";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        startLine(modemsOn({1}), 9);
        setDefaultSettings();
        settings.logAllCalls = YES;
        writeConfigFile("TOLVERN.CFG");
        std::remove(path("TOLVERN.LOG").c_str());
        atSeconds(10, [this, c] { ports->line().ring(c.stuck, 1); });
        std::string row25;
        long long aliveAt40 = -1;
        atSeconds(40, [&] {
            row25 = sim->screenRow(25);
            aliveAt40 = sim->service().lastAlive;
        });
        // A real call once the indicator is off again is timed as ever.
        atSeconds(90, [this] { ports->line().ring({2.0, 4.0}, 2); });
        atSeconds(120, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
        atSeconds(125, [&] { sim->typeKey('D', "D"); });
        EXPECT_EQ(programMain("/G:M"), 0);

        EXPECT_NE(row25.find(said), std::string::npos) << row25;
        EXPECT_GT(aliveAt40, 39000000);  // the loop went on meanwhile
        const auto& service = sim->service();
        EXPECT_EQ(count(service.screenNotices, said), 1);
        EXPECT_EQ(count(service.screenNotices, "is off again"), 1);
        EXPECT_EQ(count(service.statuses, "; the ring indicator stays on"), 1);
        // The call the stuck burst ended (its bursts before that one), then the real one.
        const std::string real = "Incoming Call LL 2 rings on 01-03-2000 at 09:01\r\n";
        std::string log = readFile("TOLVERN.LOG");
        ASSERT_GE(log.size(), real.size()) << log;
        EXPECT_EQ(log.substr(log.size() - real.size()), real) << log;
        std::string stuckCall = log.substr(0, log.size() - real.size());
        std::string want = c.log;
        EXPECT_EQ(stuckCall.size() >= want.size() ? stuckCall.substr(stuckCall.size() - want.size()) : stuckCall, want);
        EXPECT_EQ(std::count(stuckCall.begin(), stuckCall.end(), '\n'), want.empty() ? 0 : 1) << log;
        TearDown();
        SetUp();
    }
}

// While it stays on, a key is answered at once: monitoring is left at the
// Alt+Q, not when the indicator goes off.
TEST_F(StuckRing, KeysAreAnsweredWhileItStaysOn) {
    startLine(modemsOn({1}), 9);
    atSeconds(5, [this] { ports->line().ring({300.0, 1.0}, 1); });
    atSeconds(30, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
    atSeconds(35, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/G:M"), 0);
    EXPECT_LT(secondsNow(), 40);
}

}  // namespace
