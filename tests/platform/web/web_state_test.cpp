#include "platform/web/web_state.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/mqtt/mqtt_feed.h"

namespace {

dos::LineState busyState() {
    dos::LineState s;
    s.monitoring = true;
    s.forwarding = {true, "555-0100", dos::ForwardingKind::PRIVATE, "A C T I V E"};
    s.notify = {true, "O N"};
    s.answerBeepHangup = {false, "O F F"};
    s.wakeUp = {true, "\"quoted\" \\ <b>"};
    return s;
}

dos::LineState screeningState() {
    dos::LineState s = busyState();
    s.screening = true;
    s.blockedToday = 2;
    return s;
}

dos::CallReport plainCall() {
    dos::CallReport call;
    call.kind = "incoming";
    call.cadence = "SL";
    call.rings = 3;
    call.time = "2027-01-03T08:00:00";
    call.number = "5551234";
    call.name = "<script>x</script>";
    call.callerIdOn = true;
    return call;
}

dos::CallReport blockedCall() {
    dos::CallReport call = plainCall();
    call.rings = 1;
    call.done = {"logged", "blocked"};
    call.screening = "blocked";
    call.screeningList = "block";
    call.screeningEntry = "+1 (555) 123-4567";
    call.screeningText = "car warranty";
    call.screeningLine = 3;
    return call;
}

// /api/state is the broker's state topic, and the stream's call the
// broker's call topic: the same objects, key for key, given the same
// reports, with screening off and on.
TEST(WebState, TheStateAndTheCallAreTheBrokers) {
    struct Case {
        const char* what;
        dos::LineState state;
        dos::CallReport call;
    };
    const Case cases[] = {
        {"an idle line", dos::LineState{}, plainCall()},
        {"a busy line", busyState(), plainCall()},
        {"screening on, a call blocked", screeningState(), blockedCall()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MqttFeed broker("korvel", false);
        WebState web;
        broker.lineState(c.state);
        web.lineState(c.state);
        EXPECT_EQ(web.stateJson(), broker.stateJson());
        broker.call(c.call);
        web.call(c.call);
        EXPECT_EQ(web.stateJson(), broker.stateJson());
        EXPECT_EQ(nlohmann::json::parse(web.lineJson())["state"], nlohmann::json::parse(broker.stateJson()));
        bool behind = false;
        std::vector<WebEvent> events = web.eventsAfter(0, std::chrono::milliseconds(0), behind);
        ASSERT_EQ(events.size(), 3u);
        EXPECT_EQ(events[1].name, "call");
        EXPECT_EQ(events[1].data, MqttFeed::callJson(c.call));
        EXPECT_EQ(events[2].name, "state");
        EXPECT_EQ(events[2].data, broker.stateJson());
    }
}

TEST(WebState, EventsComeInOrderAndALateStreamIsToldItFellBehind) {
    WebState web(3);
    web.lineState(busyState());
    web.lineState(busyState());  // the same state again is no event
    web.ringing(true, "2027-01-03T08:00:00");
    web.caller({"5551234", "SMITH", ""}, "2027-01-03T08:00:01");
    bool behind = true;
    std::vector<WebEvent> events = web.eventsAfter(0, std::chrono::milliseconds(0), behind);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_FALSE(behind);
    EXPECT_EQ(events[0].name, "state");
    EXPECT_EQ(events[1].name, "ringing");
    EXPECT_EQ(events[2].name, "caller");
    EXPECT_EQ(events[2].data, R"({"number":"5551234","name":"SMITH","privacy":"","at":"2027-01-03T08:00:01"})");
    web.ringing(false, "2027-01-03T08:00:05");
    events = web.eventsAfter(0, std::chrono::milliseconds(0), behind);
    EXPECT_TRUE(behind);  // the first is no longer kept
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].id, 2u);
    events = web.eventsAfter(4, std::chrono::milliseconds(0), behind);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(behind);

    nlohmann::json line = nlohmann::json::parse(web.lineJson());
    EXPECT_EQ(line["id"], 4);
    EXPECT_EQ(line["ringing"], false);
    EXPECT_EQ(line["caller"]["name"], "SMITH");
    // A new call forgets the caller of the one before.
    web.ringing(true, "2027-01-03T09:00:00");
    line = nlohmann::json::parse(web.lineJson());
    EXPECT_TRUE(line["caller"].is_null());
    EXPECT_EQ(line["ringing-since"], "2027-01-03T09:00:00");
}

TEST(WebState, ThePortsTroubleLastsUntilMonitoringAgain) {
    WebState web;
    web.status("COM 1 not found: waiting for it");
    web.warning("korvel: COM 1 not found (held by process 42); looking for it every 2 seconds");
    nlohmann::json line = nlohmann::json::parse(web.lineJson());
    EXPECT_EQ(line["status"], "COM 1 not found: waiting for it");
    EXPECT_EQ(line["trouble"], "korvel: COM 1 not found (held by process 42); looking for it every 2 seconds");
    web.status("monitoring COM1");
    line = nlohmann::json::parse(web.lineJson());
    EXPECT_EQ(line["trouble"], "");
}

TEST(WebState, AWaitEndsWithAnEventOrTheEnd) {
    WebState web;
    bool behind = false;
    auto start = std::chrono::steady_clock::now();
    std::thread later([&] { web.status("monitoring COM1"); });
    std::vector<WebEvent> events = web.eventsAfter(0, std::chrono::seconds(30), behind);
    later.join();
    EXPECT_EQ(events.size(), 1u);
    std::thread end([&] { web.close(); });
    events = web.eventsAfter(1, std::chrono::seconds(30), behind);
    end.join();
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(web.closed());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

}  // namespace
