// The caller while the call rings: monitoring takes the step "the caller is
// known" once a call, the moment caller ID has told all of it (before the
// first ring, between the bursts, or after the last), and tells the
// machine then, while the call may still ring.
#include "monitor/caller_known.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "config/configfile.h"
#include "config/settings.h"
#include "line/exchange.h"
#include "platform/keys.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"

namespace {

// A simulated machine that keeps, with the virtual time, when it was told
// of a caller and of the ringing.
class WatchedMachine : public SimPlatform {
public:
    using SimPlatform::SimPlatform;
    void reportCaller(const dos::CallerReport& caller) override {
        callers.emplace_back(now() / 1e6, caller);
        SimPlatform::reportCaller(caller);
    }
    void reportRinging(bool ringing) override {
        if (!ringing) ringingEnded.push_back(now() / 1e6);
        SimPlatform::reportRinging(ringing);
    }
    void reportRing(int ring) override {
        rings.emplace_back(now() / 1e6, ring);
        SimPlatform::reportRing(ring);
    }
    std::vector<std::pair<double, dos::CallerReport>> callers;
    std::vector<double> ringingEnded;
    std::vector<std::pair<double, int>> rings;
};

struct Heard {
    const char* what;
    dos::RingSource source = dos::RingSource::INDICATOR;
    const char* callerIdCommand = "AT+VCID=1";  // 1 formatted, 2 the packet in hex
    SimCaller caller;
    bool callerFirst = false;  // the exchange sends it before the first ring
    int rings = 3;
    // When the caller must be known: seconds after the start, the call
    // ringing from 10 s (12 s when caller ID comes first) in bursts of 2 s
    // with pauses of 4 s; caller ID comes 2 s before the first ring, or
    // half a second into the first pause.
    double from, before;
    bool afterRinging = false;  // known only once the ringing has ended
};

class CallerKnown : public LineTest {
protected:
    std::unique_ptr<SimPlatform> makePlatform(const SimPlatform::Config& config) override {
        return std::make_unique<WatchedMachine>(config);
    }
    WatchedMachine& machineTold() { return static_cast<WatchedMachine&>(*sim); }

    void monitorOneCall(const Heard& c, bool withCaller = true) {
        LineSetup setup = modemsOn({1});
        setup.modems[1].noRingIndicator = c.source == dos::RingSource::WORDS;
        machine.line.ringSource = c.source;
        machine.line.callerId = true;
        machine.line.callerIdCommand = c.callerIdCommand;
        startLine(setup, 9);
        setDefaultSettings();
        settings.logAllCalls = YES;
        writeConfigFile("TOLVERN.CFG");
        atSeconds(10, [this, c, withCaller] {
            if (withCaller)
                ports->line().ring({2.0, 4.0}, c.rings, c.caller, c.callerFirst);
            else
                ports->line().ring({2.0, 4.0}, c.rings);
        });
        atSeconds(60, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
        atSeconds(65, [&] { sim->typeKey('D', "D"); });
        EXPECT_EQ(programMain("/G:M"), 0);
    }
};

SimCaller named(const char* number, const char* name) {
    SimCaller c;
    c.number = number;
    c.name = name;
    return c;
}

TEST_F(CallerKnown, OnceACallTheMomentAllOfItHasCome) {
    SimCaller withheld;
    withheld.withheld = SimCaller::PRIVATE;
    const Heard cases[] = {
        {"formatted, between the first two rings", dos::RingSource::INDICATOR, "AT+VCID=1",
         named("5551234", "SMITH JOHN"), false, 3, 12.5, 16.0},
        {"the packet in hex, between the first two rings", dos::RingSource::INDICATOR, "AT+VCID=2",
         named("5551234", "SMITH JOHN"), false, 3, 12.5, 16.0},
        // The U.K.: known at the first ring, long before its end.
        {"before the first ring", dos::RingSource::INDICATOR, "AT+VCID=1", named("01632960123", "J SMITH"), true, 3,
         12.0, 12.2},
        // A number with no name may be followed by its name, until the
        // next burst begins.
        {"a number alone, at the second ring", dos::RingSource::INDICATOR, "AT+VCID=1", named("5551234", ""), false, 3,
         16.0, 16.2},
        {"withheld, at the second ring", dos::RingSource::INDICATOR, "AT+VCID=1", withheld, false, 3, 16.0, 16.2},
        // A call of one ring: nothing more can come once it has ended.
        {"a number alone, after the last ring", dos::RingSource::INDICATOR, "AT+VCID=1", named("5551234", ""), false, 1,
         12.5, 30.0, true},
        {"heard by the modem's words", dos::RingSource::WORDS, "AT+VCID=1", named("5551234", "SMITH JOHN"), false, 3,
         12.5, 16.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        monitorOneCall(c);
        const auto& told = machineTold().callers;
        ASSERT_EQ(told.size(), 1u);
        auto [at, report] = told[0];
        EXPECT_GE(at, c.from);
        EXPECT_LT(at, c.before);
        ASSERT_EQ(machineTold().ringingEnded.size(), 1u);
        EXPECT_EQ(at > machineTold().ringingEnded[0], c.afterRinging) << at;
        bool shown = c.caller.withheld == SimCaller::SHOWN;
        EXPECT_EQ(report, (dos::CallerReport{c.caller.number, c.caller.name, shown ? "" : "private"}));
        // The call log has it as ever.
        EXPECT_NE(readFile("TOLVERN.LOG").find(shown ? c.caller.number : "from private"), std::string::npos);
    }
}

// Each ring is told as its burst begins, heard by the ring indicator or by
// the modem's words alike, the first before the caller and every one
// before the ringing's end.
TEST_F(CallerKnown, EachRingIsToldAsItsBurstBegins) {
    for (dos::RingSource source : {dos::RingSource::INDICATOR, dos::RingSource::WORDS}) {
        SCOPED_TRACE(source == dos::RingSource::WORDS ? "words" : "indicator");
        monitorOneCall({"", source, "AT+VCID=1", named("5551234", "SMITH JOHN"), false, 3, 0, 0});
        const auto& rings = machineTold().rings;
        ASSERT_EQ(rings.size(), 3u);
        const double begins[] = {10.0, 16.0, 22.0};
        for (size_t i = 0; i < rings.size(); ++i) {
            EXPECT_EQ(rings[i].second, static_cast<int>(i) + 1);
            EXPECT_GE(rings[i].first, begins[i]);
            EXPECT_LT(rings[i].first, begins[i] + 0.3);
        }
        ASSERT_EQ(machineTold().callers.size(), 1u);
        EXPECT_LT(rings[0].first, machineTold().callers[0].first);
        ASSERT_EQ(machineTold().ringingEnded.size(), 1u);
        EXPECT_LT(rings.back().first, machineTold().ringingEnded[0]);
    }
}

// A call that brought no caller ID has no caller to tell of.
TEST_F(CallerKnown, NoneForACallWithoutCallerId) {
    monitorOneCall({"no caller ID", dos::RingSource::INDICATOR, "AT+VCID=1", SimCaller{}, false, 3, 0, 0}, false);
    EXPECT_TRUE(machineTold().callers.empty());
    EXPECT_EQ(machineTold().ringingEnded.size(), 1u);
}

}  // namespace
