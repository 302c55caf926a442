// The call history on the simulated machine: the rows the real history
// would write, as HISTORY lines of the transcript, numbered in the order
// written; nothing for the events that make no row, and no outlet at all
// when the settings name no history.
#include "platform/history/history_transcript.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// 2026-12-26 09:15:02 UTC.
constexpr int64_t WALL = 1798276502LL * 1000000;
// A moment that many seconds after WALL, with a UTC offset of 0, so a row's local and UTC times
// differ only by the Z: at(20) is 09:15:22.
FeedTime at(int seconds) { return {0, WALL + seconds * 1000000LL, 0}; }

// The time agrees with at(20), when the call is handed over. The name has letters outside ASCII
// and quotation marks, so the expected line shows both the byte notation and the JSON escapes.
dos::CallReport aCall() {
    dos::CallReport call;
    call.kind = "incoming";
    call.cadence = "LL";
    call.rings = 2;
    call.time = "2026-12-26T09:15:22";
    call.number = "5551234";
    call.name = "Łukasz Żółć \"Łuk\"";
    call.callerIdOn = true;
    call.port = 1;
    call.burst1 = 2.0;
    call.pause1 = 4.0;
    call.burst2 = 2.0;
    call.done = {"logged"};
    return call;
}

TEST(HistoryTranscript, EachRowIsAHistoryLineAndNothingElseIsWritten) {
    std::ostringstream out;
    // The clock stands still at 33322000 ms, which is 9 h 15 min 22 s, so both lines begin with
    // 09:15:22.000 although the second row's own time is 09:16:02.
    Transcript transcript(out, [] { return 33322000LL; });
    std::shared_ptr<Outlet> history = historyTranscript(HistorySettings{"calls.sqlite"}, &transcript);
    ASSERT_NE(history, nullptr);
    EXPECT_FALSE(history->wantsLineState());
    dos::CallerReport stray{"5550002", "STRAY", "", true};
    const FeedEvent events[] = {
        LineStateEvent{at(0), {}},
        RingingEvent{at(1), true},
        CallerEvent{at(3), {"5551234", "Łukasz Żółć \"Łuk\"", ""}},
        ScreeningEvent{at(3), {"none", "", "", false}},
        RingingEvent{at(19), false},
        CallEvent{at(20), aCall()},
        CallerEvent{at(60), stray},
    };
    // Order matters: the ringing that begins at 1 gives the call's row its ringing_began_utc of
    // 09:15:03, and the screening at 3 gives it "none". The caller told at 3, while it rings,
    // makes no row of its own; the one at 60, after the call, does.
    for (const FeedEvent& e : events) history->take(e);
    history->beginFinish();
    history->awaitFinish(0);
    EXPECT_EQ(history->tend(), std::vector<std::string>{});
    EXPECT_EQ(history->endReport(), "");
    // Bytes outside ASCII appear in hex, so Ł, C5 81 in UTF-8, reads <c5><81>. Numbers a stray
    // caller lacks, such as rings and port, are null rather than 0.
    EXPECT_EQ(
        out.str(),
        "09:15:22.000 HISTORY {\"time\":\"2026-12-26T09:15:22\",\"number\":\"5551234\",\"name\":"
        "\"<c5><81>ukasz <c5><bb><c3><b3><c5><82><c4><87> \\\"<c5><81>uk\\\"\",\"cadence\":\"LL\",\"rings\":2,"
        "\"done\":[\"logged\"],\"entry\":\"call\",\"kind\":\"incoming\",\"privacy\":\"\",\"listed_name\":\"\","
        "\"screening\":\"none\",\"screening_entry\":\"\",\"screening_text\":\"\",\"screening_log_only\":false,"
        "\"port\":1,\"heard_by\":\"indicator\",\"burst1\":2.0,\"pause1\":4.0,\"burst2\":2.0,\"caller_id_on\":true,"
        "\"time_utc\":\"2026-12-26T09:15:22Z\",\"utc_offset\":0,\"ringing_began_utc\":\"2026-12-26T09:15:03Z\","
        "\"source\":\"monitoring\",\"id\":1}\n"
        "09:15:22.000 HISTORY {\"time\":\"2026-12-26T09:16:02\",\"number\":\"5550002\",\"name\":\"STRAY\","
        "\"cadence\":\"\",\"rings\":null,\"done\":[],\"entry\":\"caller-id\",\"kind\":\"\",\"privacy\":\"\","
        "\"listed_name\":\"\",\"screening\":\"\",\"screening_entry\":\"\",\"screening_text\":\"\","
        "\"screening_log_only\":false,\"port\":null,\"heard_by\":\"\",\"burst1\":null,\"pause1\":null,"
        "\"burst2\":null,\"caller_id_on\":true,\"time_utc\":\"2026-12-26T09:16:02Z\",\"utc_offset\":0,"
        "\"ringing_began_utc\":\"\",\"source\":\"monitoring\",\"id\":2}\n");
}

TEST(HistoryTranscript, NoHistoryNoOutlet) {
    std::ostringstream out;
    Transcript transcript(out, [] { return 0LL; });
    EXPECT_EQ(historyTranscript(HistorySettings{}, &transcript), nullptr);
    // Without a transcript the rows are put together and written nowhere.
    HistoryTranscript nowhere(nullptr);
    // The null transcript must be tolerated by take itself; out belongs to the other transcript
    // and stays empty.
    nowhere.take(CallEvent{at(0), aCall()});
    EXPECT_EQ(out.str(), "");
}

}  // namespace
