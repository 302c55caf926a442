// Each backend's feed: the call service's five events reach every outlet,
// stamped on the backend's clocks; the outlets end once, however the
// backend ends; and on the simulated machine the call command's and the
// broker's forms write nothing for the events they do not read.
#include <gtest/gtest.h>

#include <memory>

#include "platform/dos.h"
#include "platform/linux/linux_platform.h"
#include "tests/platform/feed/recording_outlet.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sim_fixture.h"

namespace {

std::vector<std::string> whats(const std::vector<RecordingOutlet::Entry>& log) {
    std::vector<std::string> w;
    for (const auto& e : log) w.push_back(e.what);
    return w;
}

void reportOneOfEach() {
    dos::reportRinging(true);
    dos::reportRing(1);
    dos::reportCaller({"5551234", "SMITH JOHN", ""});
    dos::reportScreening({"none", "", "", false});
    dos::reportRinging(false);
    dos::reportCall(dos::CallReport{});
    dos::reportLineState(dos::LineState{});
}

// The shutdown ends the outlets, and the destruction after it does not
// again: a broker's link held up in a connection attempt is waited for once.
TEST(LinuxFeed, TheOutletsHearEveryEventAndEndOnce) {
    // The call history it keeps by default is the test's, not the user's.
    ScopedEnv env;
    env.set("XDG_STATE_HOME", scratchDirectory("LinuxFeedState"));
    auto outlet = std::make_shared<RecordingOutlet>("test");
    {
        LinuxPlatform linux;
        linux.feed().subscribe(outlet);
        installPlatform(&linux);
        reportOneOfEach();
        linux.shutdown();
        installPlatform(nullptr);
    }
    EXPECT_EQ(whats(outlet->log()),
              (std::vector<std::string>{"test ringing", "test ring", "test caller", "test screening", "test ringing",
                                        "test call", "test state"}));
    EXPECT_EQ(outlet->begun, 1);
    EXPECT_EQ(outlet->awaited, 1);
    // On the monotonic clock, in order; on the wall clock, now.
    const auto& log = outlet->log();
    for (size_t i = 1; i < log.size(); ++i) EXPECT_GE(log[i].at.monotonicMicros, log[i - 1].at.monotonicMicros);
    EXPECT_GT(log[0].at.wallMicros, 1'700'000'000'000'000);
}

class SimFeed : public SimTest {};

TEST_F(SimFeed, TheCallerARingAndTheScreeningGoToEveryOutletAndChangeNoTranscript) {
    SimPlatform::Config config;
    config.start = {2026, 12, 22, 9, 30, 0};
    config.conf.callCommand = "notify-call";
    config.conf.mqtt.host = "broker";
    start(config);
    auto outlet = std::make_shared<RecordingOutlet>("test");
    sim->feed().subscribe(outlet);
    sim->advanceBy(1500);
    dos::reportCaller({"5551234", "SMITH JOHN", ""});
    dos::reportRing(2);
    dos::reportScreening({"blocked", "555*", "a telemarketer", false});
    EXPECT_EQ(transcriptText(), "");
    EXPECT_EQ(whats(outlet->log()), (std::vector<std::string>{"test caller", "test ring", "test screening"}));
    // Virtual time since the start, and the virtual wall clock.
    EXPECT_EQ(outlet->log()[0].at, (FeedTime{1500, 1797931800001500, 0}));
    // The call command's and the broker's forms, subscribed after it at
    // the first event, write what they read.
    dos::reportCall(dos::CallReport{});
    std::string transcript = transcriptText();
    EXPECT_NE(transcript.find("RUN \"notify-call\""), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("MQTT korvel/call "), std::string::npos) << transcript;
    EXPECT_EQ(whats(outlet->log()).back(), "test call");
}

}  // namespace
