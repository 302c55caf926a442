// A call's row from the feed's events as they come: what caller ID and
// screening told go with the call they came for, and with no other.
#include "platform/history/call_assembly.h"

#include <gtest/gtest.h>

namespace {

// 2026-12-26 14:15:02 UTC, on a clock five hours behind it.
constexpr int64_t NOON_MICROS = 1798294502LL * 1000000;
FeedTime at(double secondsLater) { return {0, NOON_MICROS + static_cast<int64_t>(secondsLater * 1e6), -5 * 3600}; }

dos::CallReport reported(const std::string& time = "2026-12-26T09:15:02") {
    dos::CallReport call;
    call.kind = "incoming";
    call.cadence = "LL";
    call.rings = 4;
    call.time = time;
    call.port = 2;
    call.burst1 = 2.0;
    call.pause1 = 4.0;
    call.burst2 = 2.0;
    call.done = {"logged"};
    return call;
}

dos::CallerReport caller(const std::string& number, const std::string& name = "") {
    dos::CallerReport c;
    c.number = number;
    c.name = name;
    return c;
}

TEST(CallAssembly, ACallsRowHasItsTimesItsBurstsAndWhatWasDone) {
    CallAssembly calls;
    calls.ringing(true, at(-20));
    calls.ringing(false, at(-1));
    HistoryRow row = calls.call(reported(), at(0));
    EXPECT_EQ(row.entry, ENTRY_CALL);
    EXPECT_EQ(row.timeLocal, "2026-12-26T09:15:02");  // as the log and the call command had it
    EXPECT_EQ(row.timeUtc, "2026-12-26T14:15:02Z");
    EXPECT_EQ(row.utcOffset, -5 * 3600);
    EXPECT_EQ(row.ringingBeganUtc, "2026-12-26T14:14:42Z");
    EXPECT_EQ(row.port, 2);
    EXPECT_EQ(row.heardBy, "indicator");
    EXPECT_EQ(row.burst1, 2.0);
    EXPECT_EQ(row.pause1, 4.0);
    EXPECT_EQ(row.done, std::vector<std::string>{"logged"});
    EXPECT_EQ(row.source, SOURCE_MONITORING);

    // One burst, by the modem's words, of no known port and an odd time:
    // the clock's time, and nothing timed is made up.
    dos::CallReport one = reported("not a time");
    one.port = 0;
    one.heardByWords = true;
    one.pause1 = one.burst2 = -1;
    row = calls.call(one, at(30));
    EXPECT_EQ(row.timeLocal, "2026-12-26T09:15:32");
    EXPECT_EQ(row.timeUtc, "2026-12-26T14:15:32Z");
    EXPECT_EQ(row.ringingBeganUtc, "");  // it was not told to ring
    EXPECT_EQ(row.port, std::nullopt);
    EXPECT_EQ(row.heardBy, "words");
    EXPECT_EQ(row.pause1, std::nullopt);
    EXPECT_EQ(row.burst2, std::nullopt);
}

TEST(CallAssembly, TheCallerAndScreeningGoWithTheCallTheyCameFor) {
    struct Case {
        const char* what;
        bool callerBeforeRing;
        dos::ScreeningReport screening;
        std::string listedName;
        std::vector<std::string> done;
    } cases[] = {
        {"allowed, caller ID before the ring", true, {"allowed", "555-1234", "Grandma", false}, "Grandma", {"logged"}},
        {"blocked", false, {"blocked", "555*", "sales", false}, "", {"logged", "blocked"}},
        {"blocked, only noted", false, {"blocked", "555*", "sales", true}, "", {"logged"}},
        {"on no list", false, {"none", "", "", false}, "", {"logged"}},
    };
    for (const Case& c : cases) {
        CallAssembly calls;
        if (c.callerBeforeRing) calls.caller(caller("5551234", "SMITH"), at(-25));
        calls.ringing(true, at(-20));
        if (!c.callerBeforeRing) calls.caller(caller("5551234", "SMITH"), at(-15));
        calls.screening(c.screening, at(-15));
        calls.ringing(false, at(-1));
        HistoryRow row = calls.call(reported(), at(0));
        EXPECT_EQ(row.number, "5551234") << c.what;
        EXPECT_EQ(row.name, "SMITH") << c.what;
        EXPECT_EQ(row.screening, c.screening.verdict) << c.what;
        EXPECT_EQ(row.screeningEntry, c.screening.entry) << c.what;
        EXPECT_EQ(row.screeningText, c.screening.text) << c.what;
        EXPECT_EQ(row.screeningLogOnly, c.screening.logOnly) << c.what;
        EXPECT_EQ(row.listedName, c.listedName) << c.what;
        EXPECT_EQ(row.done, c.done) << c.what;
        // The next call starts with nothing of it.
        HistoryRow next = calls.call(reported(), at(60));
        EXPECT_EQ(next.number, "") << c.what;
        EXPECT_EQ(next.screening, "") << c.what;
    }
}

TEST(CallAssembly, ACallersOwnReportOfTheCallWinsOverTheOneToldWhileItRang) {
    CallAssembly calls;
    calls.ringing(true, at(-20));
    calls.caller(caller("5551234", "SMITH"), at(-15));
    dos::CallReport call = reported();
    call.number = "5559999";
    call.callerIdOn = true;
    HistoryRow row = calls.call(call, at(0));
    EXPECT_EQ(row.number, "5559999");
    EXPECT_EQ(row.name, "");
    EXPECT_EQ(row.callerIdOn, true);
}

// A call that rang and was never reported (three-way forwarding took it)
// leaves nothing to the next call; caller ID with no call is a row at once.
TEST(CallAssembly, AnUnreportedCallLeavesNothingAndCallerIdWithNoCallIsARowOfItsOwn) {
    CallAssembly calls;
    calls.ringing(true, at(-100));
    calls.caller(caller("5550001"), at(-95));
    calls.screening({"blocked", "5550001", "", false}, at(-95));
    calls.ringing(false, at(-90));
    dos::CallerReport stray = caller("", "");
    stray.privacy = "private";
    stray.withoutCall = true;
    std::optional<HistoryRow> strayRow = calls.caller(stray, at(-50));
    ASSERT_TRUE(strayRow);
    EXPECT_EQ(strayRow->entry, ENTRY_CALLER_ID);
    EXPECT_EQ(strayRow->privacy, "private");
    EXPECT_EQ(strayRow->timeLocal, "2026-12-26T09:14:12");
    EXPECT_EQ(strayRow->timeUtc, "2026-12-26T14:14:12Z");
    EXPECT_EQ(strayRow->callerIdOn, true);
    EXPECT_EQ(strayRow->rings, std::nullopt);
    calls.ringing(true, at(-20));
    calls.ringing(false, at(-1));
    HistoryRow row = calls.call(reported(), at(0));
    EXPECT_EQ(row.number, "");
    EXPECT_EQ(row.screening, "");
    EXPECT_EQ(row.done, std::vector<std::string>{"logged"});
    EXPECT_EQ(row.ringingBeganUtc, "2026-12-26T14:14:42Z");
}

// The feed's events, as the outlet takes them: only a call's end and caller
// ID with no call make a row; the line's state is not read.
TEST(CallAssembly, TheFeedsEventsMakeARowAtTheCallsEndAndForCallerIdWithNoCall) {
    dos::CallerReport stray = caller("5550002", "STRAY");
    stray.withoutCall = true;
    dos::LineState state;
    state.monitoring = true;
    struct Step {
        FeedEvent event;
        const char* row;  // the entry of the row it makes; nullptr for none
    } steps[] = {
        {LineStateEvent{at(-30), state}, nullptr},
        {RingingEvent{at(-20), true}, nullptr},
        {CallerEvent{at(-15), caller("5551234", "Łukasz Żółć, a name well past fifty characters long")}, nullptr},
        {ScreeningEvent{at(-15), {"allowed", "5551234", "Grandma", false}}, nullptr},
        {LineStateEvent{at(-10), state}, nullptr},
        {RingingEvent{at(-1), false}, nullptr},
        {CallEvent{at(0), reported()}, ENTRY_CALL},
        {CallerEvent{at(30), stray}, ENTRY_CALLER_ID},
    };
    CallAssembly calls;
    std::vector<HistoryRow> rows;
    for (const Step& s : steps) {
        std::optional<HistoryRow> row = calls.take(s.event);
        EXPECT_EQ(row.has_value(), s.row != nullptr) << s.event.index();
        if (!row) continue;
        EXPECT_EQ(row->entry, s.row);
        rows.push_back(*row);
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Łukasz Żółć, a name well past fifty characters long");  // as it came
    EXPECT_EQ(rows[0].listedName, "Grandma");
    EXPECT_EQ(rows[0].ringingBeganUtc, "2026-12-26T14:14:42Z");
    EXPECT_EQ(rows[1].number, "5550002");
    EXPECT_EQ(rows[1].timeLocal, "2026-12-26T09:15:32");
}

}  // namespace
