// The link against a real broker on loopback.
#include "platform/mqtt/mqtt_link.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "platform/keys.h"
#include "platform/settings/korvel_conf.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/sim_fixture.h"

namespace {

using Json = nlohmann::json;

dos::CallReport callWithRings(int rings) {
    dos::CallReport call;
    call.kind = "incoming";
    call.cadence = "LL";
    call.rings = rings;
    call.time = "2026-12-26T09:15:02";
    return call;
}

dos::LineState monitoring() {
    dos::LineState s;
    s.monitoring = true;
    return s;
}

std::vector<int> ringsOfCalls(const MqttMessages& messages) {
    std::vector<int> rings;
    for (const std::string& p : payloadsOf(messages, "korvel/call")) rings.push_back(Json::parse(p)["rings"]);
    return rings;
}

auto hasCalls(size_t n) {
    return [n](const MqttMessages& m) { return payloadsOf(m, "korvel/call").size() >= n; };
}

class MqttLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test its own, as ctest runs them side by side.
        dir = scratchDirectory(std::string("mqtt_link_") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        broker = std::make_unique<MqttBroker>(dir);
    }
    MqttLink::Options options() const {
        MqttLink::Options o;
        o.host = "127.0.0.1";
        o.port = broker->port();
        o.clientId = "korvel-test";
        // Pauses the tests cut short when they want a new attempt.
        o.firstPause = o.longestPause = 30;
        return o;
    }
    std::string dir;
    std::unique_ptr<MqttBroker> broker;
};

TEST_F(MqttLinkTest, CallsRingingAndStateArriveInOrderAndTheEndSaysOffline) {
    ASSERT_TRUE(broker->start());
    MqttReader reader(broker->port());
    ASSERT_TRUE(reader.subscribed());
    std::shared_ptr<MqttLink> link = MqttLink::start(options());
    ASSERT_TRUE(link->waitConnected(5));
    link->lineState(monitoring());
    link->ringing(true);
    link->ringing(false);
    link->call(callWithRings(3));
    link->finish(2);
    ASSERT_TRUE(reader.waitFor([](const MqttMessages& m) { return payloadsOf(m, "korvel/status").size() >= 2; }));
    MqttMessages got = reader.received();
    EXPECT_EQ(payloadsOf(got, "korvel/status"), (std::vector<std::string>{"online", "offline"}));
    EXPECT_EQ(payloadsOf(got, "korvel/ringing"), (std::vector<std::string>{"ON", "OFF"}));
    EXPECT_EQ(ringsOfCalls(got), std::vector<int>{3});
    EXPECT_EQ(Json::parse(payloadsOf(got, "korvel/state").back())["last-call"]["rings"], 3);
    EXPECT_EQ(link->endReport(), "");
    // A clean goodbye: the broker kept its will to itself, so offline came once.
    EXPECT_EQ(payloadsOf(reader.received(), "korvel/status").size(), 2u);
}

// Down at the start, or gone in the middle: what was told meanwhile waits,
// and arrives in order once the broker is back, with the state again.
TEST_F(MqttLinkTest, ABrokerThatIsDownOrGoesAwayGetsEverythingInOrderOnceBack) {
    std::shared_ptr<MqttLink> link = MqttLink::start(options());
    link->lineState(monitoring());
    link->call(callWithRings(1));
    ASSERT_TRUE(broker->start());
    link->retryNow();
    ASSERT_TRUE(link->waitConnected(5));
    {
        MqttReader reader(broker->port());
        ASSERT_TRUE(reader.waitFor(hasCalls(0)));
        // Retained from before the reader came.
        ASSERT_TRUE(reader.waitFor([](const MqttMessages& m) { return !payloadsOf(m, "korvel/state").empty(); }));
        EXPECT_EQ(payloadsOf(reader.received(), "korvel/status"), std::vector<std::string>{"online"});
    }
    // The broker has the first call: a call it had not yet acknowledged
    // would rightly come again after the loss.
    ASSERT_TRUE(link->waitDelivered(5));

    broker->kill();
    for (int rings = 2; rings <= 4; ++rings) link->call(callWithRings(rings));
    // The link has seen the broker go, so that it is back only once told
    // to try again, with the reader there first.
    std::string notice;
    do notice = link->waitForNotice(5);
    while (!notice.empty() && notice.find("was lost") == std::string::npos);
    ASSERT_NE(notice, "");
    ASSERT_TRUE(broker->start());
    // Calls are not kept for later subscribers: the reader is there first.
    MqttReader reader(broker->port());
    link->retryNow();
    ASSERT_TRUE(reader.waitFor(hasCalls(3)));
    EXPECT_EQ(ringsOfCalls(reader.received()), (std::vector<int>{2, 3, 4}));
    // The broker kept nothing (no persistence): the status and the state
    // are there again, the state with the latest call.
    ASSERT_TRUE(reader.waitFor([](const MqttMessages& m) {
        std::vector<std::string> states = payloadsOf(m, "korvel/state");
        return !payloadsOf(m, "korvel/status").empty() && !states.empty() &&
               Json::parse(states.back())["last-call"]["rings"] == 4;
    }));
    EXPECT_EQ(payloadsOf(reader.received(), "korvel/status").back(), "online");
    link->finish(2);
}

// Each call comes with its state: the state waits once however many came,
// so only calls count against the calls' bound, and the end's "offline"
// pushes none out.
TEST_F(MqttLinkTest, ABrokerNeverReachedKeepsTheNewestCallsAndTheEndSaysHowManyWereDropped) {
    std::shared_ptr<MqttLink> link = MqttLink::start(options());                   // the broker never comes
    for (int rings = 1; rings <= 1200; ++rings) link->call(callWithRings(rings));  // a call and a state each
    EXPECT_EQ(link->dropped(), 200u);
    link->finish(0);
    EXPECT_EQ(link->dropped(), 200u);
    std::string report = link->endReport();
    EXPECT_NE(
        report.find("korvel: MQTT: 200 calls dropped while the broker could not be reached (at most 1000 wait)\n"),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("never reached"), std::string::npos) << report;
}

// The calls made while the broker was down all come once it is back, in
// order, up to the calls' bound; beyond it the newest. The ringing and the
// state come as they stand.
TEST_F(MqttLinkTest, CallsMadeWhileTheBrokerWasDownArriveOnceBackTheNewestWhenTooMany) {
    struct {
        int calls;
        int firstKept;
        const char* report;
    } const cases[] = {
        {420, 1, ""},
        {1200, 201, "korvel: MQTT: 200 calls dropped while the broker could not be reached (at most 1000 wait)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        broker->kill();
        std::shared_ptr<MqttLink> link = MqttLink::start(options());
        // Its first attempt has failed: everything told from here waits
        // for the broker, and none of it reaches it before the reader does.
        ASSERT_NE(link->waitForNotice(5).find("cannot be reached"), std::string::npos);
        link->lineState(monitoring());
        for (int rings = 1; rings <= c.calls; ++rings) {
            link->ringing(true);
            link->ringing(false);
            link->call(callWithRings(rings));
        }
        ASSERT_TRUE(broker->start());
        MqttReader reader(broker->port());
        ASSERT_TRUE(reader.subscribed());
        link->retryNow();
        ASSERT_TRUE(reader.waitFor(
            [&](const MqttMessages& m) {
                std::vector<int> rings = ringsOfCalls(m);
                return !rings.empty() && rings.back() == c.calls;
            },
            20));
        std::vector<int> expected;
        for (int rings = c.firstKept; rings <= c.calls; ++rings) expected.push_back(rings);
        MqttMessages got = reader.received();
        EXPECT_EQ(ringsOfCalls(got), expected);
        // The ringing and the state as they stand come first, then the calls.
        EXPECT_EQ(payloadsOf(got, "korvel/ringing"), std::vector<std::string>{"OFF"});
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.front().topic, "korvel/status");
        EXPECT_EQ(Json::parse(payloadsOf(got, "korvel/state").front())["last-call"]["rings"], c.calls);
        link->finish(2);
        EXPECT_EQ(link->endReport(), c.report);
    }
}

// A broker that hangs with the connection open takes nothing and answers
// nothing: the library is handed only its window of messages, the calls
// wait on their own bound, and once the broker goes on, all that waited
// comes, in order.
TEST_F(MqttLinkTest, ABrokerThatTakesNothingLeavesTheLibraryItsWindowAndTheCallsTheirBound) {
    ASSERT_TRUE(broker->start());
    MqttReader reader(broker->port());
    ASSERT_TRUE(reader.subscribed());
    std::shared_ptr<MqttLink> link = MqttLink::start(options());
    ASSERT_TRUE(link->waitConnected(5));
    link->lineState(monitoring());
    ASSERT_TRUE(reader.waitFor([](const MqttMessages& m) { return !payloadsOf(m, "korvel/state").empty(); }));
    broker->pause();
    for (int rings = 1; rings <= 1200; ++rings) link->call(callWithRings(rings));
    ASSERT_TRUE(link->waitInFlight(MqttLink::IN_FLIGHT_LIMIT, 5));
    EXPECT_EQ(link->inFlight(), MqttLink::IN_FLIGHT_LIMIT);
    // The window holds calls and states: the calls beyond it and the bound went.
    size_t dropped = link->dropped();
    EXPECT_GE(dropped, 200 - MqttLink::IN_FLIGHT_LIMIT);
    EXPECT_LE(dropped, 200u);
    broker->resume();
    ASSERT_TRUE(reader.waitFor(
        [](const MqttMessages& m) {
            std::vector<int> rings = ringsOfCalls(m);
            return !rings.empty() && rings.back() == 1200;
        },
        20));
    std::vector<int> rings = ringsOfCalls(reader.received());
    EXPECT_EQ(rings.size() + dropped, 1200u);
    EXPECT_TRUE(std::is_sorted(rings.begin(), rings.end()));
    link->finish(2);
    EXPECT_NE(link->endReport().find(std::to_string(dropped) + " calls dropped"), std::string::npos)
        << link->endReport();
}

// Connected with nothing to send, the thread sleeps until the keep-alive's
// sign of life is due, not a second at a time.
TEST_F(MqttLinkTest, AnIdleLinkSleepsUntilItsKeepAliveIsDue) {
    ASSERT_TRUE(broker->start());
    MqttLink::Options o = options();
    o.keepalive = 60;
    std::shared_ptr<MqttLink> link = MqttLink::start(o);
    ASSERT_TRUE(link->waitConnected(5));
    link->lineState(monitoring());
    link->call(callWithRings(2));
    double sleep = link->waitAsleep(5);
    EXPECT_GT(sleep, 50) << "the thread wakes every " << sleep << " s";
    EXPECT_LE(sleep, 60);
    link->finish(2);
}

TEST_F(MqttLinkTest, AProblemOnlyTheUserCanMendIsSaidOnceAndAgainAtTheEnd) {
    MqttBroker guarded(scratchDirectory("mqtt_link_login"), "korvel", "right-secret");
    ASSERT_TRUE(guarded.start());
    std::string notACertificate = dir + "/not-a-certificate.pem";
    std::ofstream(notACertificate) << "right-secret\n";
    struct {
        const char* what;
        const char* host;
        const char* username;
        const char* password;
        std::string tlsCaFile;
        const char* said;
    } const cases[] = {
        {"a wrong password", "127.0.0.1", "korvel", "wrong-secret", "", "refused the login"},
        {"no login where one is needed", "127.0.0.1", "", "", "", "refused the login"},
        {"an unknown host", "no-such-host.invalid", "", "", "",
         "the broker's host \"no-such-host.invalid\" is unknown"},
        {"a CA file that is not there", "127.0.0.1", "korvel", "right-secret", dir + "/missing.pem", "the CA file"},
        {"a CA file that holds no certificate", "127.0.0.1", "korvel", "right-secret", notACertificate,
         "TLS with the broker"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MqttLink::Options o = options();
        o.host = c.host;
        o.port = guarded.port();
        o.username = c.username;
        o.password = c.password;
        o.tlsCaFile = c.tlsCaFile;
        std::shared_ptr<MqttLink> link = MqttLink::start(o);
        link->lineState(monitoring());
        std::string notice = link->waitForNotice(10);
        EXPECT_NE(notice.find(c.said), std::string::npos) << notice;
        EXPECT_EQ(notice.find("secret"), std::string::npos) << notice;
        EXPECT_EQ(notice.find('\n'), notice.size() - 1) << notice;  // one line
        // Said once, though the link goes on trying.
        EXPECT_EQ(link->waitForNotice(0.3), "");
        link->finish(0);
        EXPECT_EQ(link->endReport(), notice);
    }
}

// A broker away is said once when it goes, however often the link tries
// again meanwhile, and its return once it takes the link again: the going a
// warning, the return a notice, each waking the program's waits.
TEST_F(MqttLinkTest, ABrokerAwayIsSaidOnceWhenItGoesAndAgainWhenItIsBack) {
    std::shared_ptr<MqttLink> link = MqttLink::start(options());
    auto news = std::make_shared<OutletNews>();
    link->wakeWith(news);
    const std::string where = "127.0.0.1:" + std::to_string(broker->port());
    EXPECT_EQ(link->waitForNotice(5),
              "korvel: MQTT: the broker at " + where + " cannot be reached (Connection refused); trying again\n");
    link->retryNow();
    EXPECT_EQ(link->waitForNotice(0.5), "") << "said again at the next attempt";

    ASSERT_TRUE(broker->start());
    link->retryNow();
    ASSERT_TRUE(link->waitConnected(5));
    pollfd woken{news->fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&woken, 1, 0), 1);
    const std::vector<OutletNotice> back = {
        {dos::NoticeLevel::NOTICE, "korvel: MQTT: connected to the broker at " + where + " again"}};
    EXPECT_EQ(link->tendNotices(), back);

    broker->kill();
    EXPECT_EQ(link->waitForNotice(5),
              "korvel: MQTT: the connection to the broker at " + where + " was lost; trying again\n");
    link->retryNow();
    EXPECT_EQ(link->waitForNotice(0.5), "") << "the attempts that fail are the same trouble";
    ASSERT_TRUE(broker->start());
    link->retryNow();
    EXPECT_EQ(link->waitForNotice(5), "korvel: MQTT: connected to the broker at " + where + " again\n");
    link->finish(2);
    EXPECT_EQ(link->endReport(), "") << "a broker that came back leaves nothing to say at the end";
}

// A refused login stands for the end until the broker takes the link.
TEST_F(MqttLinkTest, ARefusedLoginMendedIsNoLongerSaidAtTheEnd) {
    MqttBroker guarded(scratchDirectory("mqtt_link_mended"), "korvel", "right-secret");
    ASSERT_TRUE(guarded.start());
    MqttLink::Options o = options();
    o.port = guarded.port();
    o.username = "korvel";
    o.password = "wrong-secret";
    std::shared_ptr<MqttLink> refused = MqttLink::start(o);
    std::string notice = refused->waitForNotice(10);
    EXPECT_NE(notice.find("refused the login"), std::string::npos) << notice;
    refused->finish(0);
    EXPECT_EQ(refused->endReport(), notice);
    o.password = "right-secret";
    std::shared_ptr<MqttLink> accepted = MqttLink::start(o);
    ASSERT_TRUE(accepted->waitConnected(5));
    EXPECT_EQ(accepted->waitForNotice(0.3), "") << "a first connection is no news";
    accepted->finish(2);
    EXPECT_EQ(accepted->endReport(), "");
}

// With commands taken, what another client publishes on a command topic
// reaches the inbox as its command, in order; a payload the topic does not
// take is refused with one line at the next tend, and a message on no
// command topic of the prefix never reaches the link.
TEST_F(MqttLinkTest, CommandsFromTheBrokerReachTheInboxAndABadOneIsRefused) {
    ASSERT_TRUE(broker->start());
    MqttLink::Options o = options();
    o.commands = std::make_shared<CommandInbox>();
    o.extras.commands = true;
    // The inbox's wake-up, as the program's wait would have it.
    std::mutex wakeMutex;
    std::condition_variable woken;
    int wakes = 0;
    o.commands->setWake([&] {
        std::lock_guard lock(wakeMutex);
        ++wakes;
        woken.notify_all();
    });
    std::shared_ptr<MqttLink> link = MqttLink::start(o);
    // The state goes out after the subscriptions, on the same connection:
    // once the reader has it, the command topics are subscribed.
    link->lineState(monitoring());
    MqttReader reader(broker->port());
    ASSERT_TRUE(reader.waitFor([](const MqttMessages& m) { return !payloadsOf(m, "korvel/state").empty(); }));

    ASSERT_TRUE(reader.publish("korvel/forwarding/set", "ON"));
    ASSERT_TRUE(reader.publish("korvel/notify-off/set", "PRESS"));
    ASSERT_TRUE(reader.publish("korvel/forwarding/set", "OFF"));
    ASSERT_TRUE(reader.publish("korvel/forwarding/set", "yes please"));
    ASSERT_TRUE(reader.publish("korvel/state", "{}"));  // no command topic
    std::vector<dos::Command> got;
    std::vector<std::string> said;
    for (int seen = 0; got.size() < 3 || said.empty();) {
        {
            std::unique_lock lock(wakeMutex);
            if (!woken.wait_for(lock, std::chrono::seconds(5), [&] { return wakes > seen; })) break;
            seen = wakes;
        }
        for (dos::Command& c : o.commands->take()) got.push_back(c);
        for (OutletNotice& n : link->tendNotices()) said.push_back(n.line);
    }
    EXPECT_EQ(got, (std::vector<dos::Command>{{dos::COMMAND_FORWARDING, "ON", "MQTT"},
                                              {keys::ALT_N, "", "MQTT"},
                                              {dos::COMMAND_FORWARDING, "OFF", "MQTT"}}));
    EXPECT_EQ(said, std::vector<std::string>{"korvel: MQTT: the command on korvel/forwarding/set was refused: "
                                             "\"yes please\" is neither \"ON\" nor \"OFF\""});
    link->finish(2);
}

TEST(MqttLinkOpen, NoHostIsNoLinkAndThePasswordFileIsReadByTheLinksThread) {
    std::string dir = scratchDirectory("mqtt_open");
    MqttSettings settings;
    EXPECT_EQ(openMqttLink(settings), nullptr);
    settings.host = "127.0.0.1";
    settings.port = 1;  // nothing listens there; the link is not waited for
    settings.clientId = "korvel-test";
    settings.username = "korvel";
    // A FIFO would hold up whoever opens it: the link's thread looks at it
    // and refuses it, and the caller has its link at once.
    settings.passwordFile = dir + "/fifo";
    ASSERT_EQ(::mkfifo(settings.passwordFile.c_str(), 0600), 0);
    std::shared_ptr<MqttLink> link = openMqttLink(settings);
    ASSERT_NE(link, nullptr);
    std::string notice = link->waitForNotice(5);
    EXPECT_EQ(notice,
              "korvel: MQTT: the password file " + dir + "/fifo cannot be read: it is a FIFO, not a regular file\n");
    link->finish(0);
    EXPECT_NE(link->endReport().find(notice), std::string::npos) << link->endReport();
    settings.passwordFile = dir + "/missing";
    link = openMqttLink(settings);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->waitForNotice(5),
              "korvel: MQTT: the password file " + dir + "/missing cannot be read: No such file or directory\n");
    link->finish(0);
    std::ofstream(dir + "/password") << "s3cret\r\n";
    settings.passwordFile = dir + "/password";
    link = openMqttLink(settings);
    ASSERT_NE(link, nullptr);
    // Read, the password is no trouble: what comes is the broker's own.
    EXPECT_EQ(link->waitForNotice(5).find("password"), std::string::npos);
    link->finish(0);
}

}  // namespace
