// What waits for the broker: the calls in order and bounded on their own,
// of each retained topic only the latest, and a connection's greeting first.
#include "platform/mqtt/mqtt_queue.h"

#include <gtest/gtest.h>

namespace {

MqttMessage callMessage(int n) { return {"korvel/call", "call " + std::to_string(n), false, 1}; }
MqttMessage retained(const std::string& leaf, const std::string& payload) {
    return {"korvel/" + leaf, payload, true, 1};
}

std::vector<std::string> drain(MqttQueue& queue) {
    std::vector<std::string> out;
    while (!queue.empty()) {
        MqttMessage m = queue.take();
        out.push_back(m.topic.substr(m.topic.find('/') + 1) + " " + m.payload);
    }
    return out;
}

TEST(MqttQueue, OnlyTheLatestOfEachRetainedTopicWaitsWhereItCame) {
    MqttQueue queue;
    queue.push(retained("status", "online"));
    queue.push(retained("state", "s1"));
    queue.push(retained("ringing", "ON"));
    queue.push(callMessage(1));
    queue.push(retained("state", "s2"));
    queue.push(retained("ringing", "OFF"));
    queue.push(callMessage(2));
    queue.push(retained("state", "s3"));
    EXPECT_EQ(queue.size(), 5u);
    EXPECT_EQ(drain(queue),
              (std::vector<std::string>{"status online", "call call 1", "ringing OFF", "call call 2", "state s3"}));
}

// While the broker keeps up, each waits its moment in order; once it
// cannot, the latest of the topic stands for all of them.
TEST(MqttQueue, WhileTheBrokerKeepsUpEveryRetainedMessageWaitsInOrder) {
    using Retained = MqttQueue::Retained;
    MqttQueue queue;
    queue.push(retained("status", "online"), Retained::EVERY);
    queue.push(retained("ringing", "ON"), Retained::EVERY);
    queue.push(retained("ringing", "OFF"), Retained::EVERY);
    queue.push(callMessage(1), Retained::EVERY);
    queue.push(retained("status", "offline"), Retained::EVERY);
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"status online", "ringing ON", "ringing OFF", "call call 1",
                                                      "status offline"}));
    queue.push({retained("ringing", "ON"), retained("ringing", "OFF"), callMessage(2)}, Retained::EVERY);
    queue.push(retained("ringing", "ON"), Retained::LATEST);
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"call call 2", "ringing ON"}));
}

TEST(MqttQueue, CallsAreBoundedOnTheirOwnAndTheOldestGo) {
    struct {
        int calls;
        size_t dropped;
    } const cases[] = {{420, 0}, {1000, 0}, {1001, 1}, {1200, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        MqttQueue queue;
        // Each call comes with the state that names it the last call, and
        // the line rings before it: three retained messages a call never
        // push a call out.
        for (int n = 1; n <= c.calls; ++n) {
            queue.push(retained("ringing", "ON"));
            queue.push(retained("ringing", "OFF"));
            queue.push({callMessage(n), retained("state", "last " + std::to_string(n))});
        }
        EXPECT_EQ(queue.callsDropped(), c.dropped);
        EXPECT_EQ(queue.callsWaiting(), static_cast<size_t>(c.calls) - c.dropped);
        // The newest calls, in order; the ringing as it stands before the
        // last call, and the state naming it after.
        std::vector<std::string> expected;
        for (int n = static_cast<int>(c.dropped) + 1; n <= c.calls; ++n) {
            if (n == c.calls) expected.push_back("ringing OFF");
            expected.push_back("call call " + std::to_string(n));
        }
        expected.push_back("state last " + std::to_string(c.calls));
        EXPECT_EQ(drain(queue), expected);
    }
}

TEST(MqttQueue, AConnectionsGreetingGoesFirstInPlaceOfWhatWasRetained) {
    MqttQueue queue;
    for (int n = 1; n <= 3; ++n) queue.push({callMessage(n), retained("state", "last " + std::to_string(n))});
    queue.push(retained("ringing", "ON"));
    // A call taken and then not handed on goes first again, and still
    // before the calls after it once the broker is back.
    MqttMessage first = queue.take();
    ASSERT_EQ(first.payload, "call 1");
    queue.putBack(first);
    queue.connected({retained("status", "online"), retained("ringing", "ON"), retained("state", "last 3")});
    EXPECT_EQ(drain(queue), (std::vector<std::string>{"status online", "ringing ON", "state last 3", "call call 1",
                                                      "call call 2", "call call 3"}));
    EXPECT_EQ(queue.callsDropped(), 0u);
}

}  // namespace
