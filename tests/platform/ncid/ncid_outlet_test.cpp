// The NCID server as the feed's outlet: the events of a call reach a
// client as the protocol's lines, stamped with their local time; korvel.conf
// decides whether there is a server, where, and what its start-up says.
#include "platform/ncid/ncid_outlet.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/feed/feed.h"
#include "platform/settings/korvel_conf.h"
#include "tests/support/ncid_client.h"

namespace {

// 2026-12-26 14:15:02.5 UTC.
constexpr int64_t WALL = 1798294502'500000;

TEST(NcidOutlet, AnEventsTimeIsTheLocalTimeItHappened) {
    // The second value is microseconds since 1970 in UTC and the third the local offset in
    // seconds: 14:15 less five hours is 09:15.
    EXPECT_EQ(ncidTimeOf({0, WALL, 0}), (NcidTime{2026, 12, 26, 14, 15, 2}));
    EXPECT_EQ(ncidTimeOf({0, WALL, -5 * 3600}), (NcidTime{2026, 12, 26, 9, 15, 2}));
    // Ten hours ahead passes midnight, so the date has to move to the 27th along with the hour.
    EXPECT_EQ(ncidTimeOf({0, WALL, 10 * 3600}), (NcidTime{2026, 12, 27, 0, 15, 2}));
    EXPECT_EQ(ncidTimeOf({0, 0, 0}), (NcidTime{1970, 1, 1, 0, 0, 0}));
    // Half a second before 1970 belongs to the second 23:59:59. Division that rounds toward zero
    // would give 00:00:00 of the next day.
    EXPECT_EQ(ncidTimeOf({0, -500000, 0}), (NcidTime{1969, 12, 31, 23, 59, 59}));
}

TEST(NcidOutlet, TheStartUpSaysWhetherScreeningHangsUpAndHow) {
    struct Case {
        dos::ScreeningMode mode;
        dos::ScreeningAction action;
        std::vector<std::string> options;
    };
    // The mode decides first: OFF and LOG_ONLY announce nothing, even with HANG_UP set. Where
    // callers are really blocked, the action picks hangup-1 or hangup-2.
    const Case cases[] = {
        {dos::ScreeningMode::OFF, dos::ScreeningAction::HANG_UP, {}},
        {dos::ScreeningMode::LOG_ONLY, dos::ScreeningAction::HANG_UP, {}},
        {dos::ScreeningMode::BLOCK_LISTED, dos::ScreeningAction::HANG_UP, {"hangup-1"}},
        {dos::ScreeningMode::ALLOW_LISTED_ONLY, dos::ScreeningAction::HANG_UP, {"hangup-1"}},
        {dos::ScreeningMode::BLOCK_LISTED, dos::ScreeningAction::ANSWER_TONE, {"hangup-2"}},
    };
    for (const Case& c : cases) {
        KorvelConf conf;
        conf.machine.screening.mode = c.mode;
        conf.machine.screening.action = c.action;
        EXPECT_EQ(ncidStartupOptions(conf), c.options);
    }
}

TEST(NcidOutlet, NoAddressNoServerAndOneThatCannotBeHadIsSaid) {
    KorvelConf conf;
    EXPECT_EQ(ncidOutlet(conf), nullptr);

    std::string problem;
    NcidServer::Options taken;
    taken.port = "0";
    // The holder has to live to the end of the test, as it keeps the port occupied that the outlet
    // is then told to use.
    std::unique_ptr<NcidServer> holder = NcidServer::start(taken, problem);
    ASSERT_TRUE(holder) << problem;
    conf.ncid.listen = "127.0.0.1:" + std::to_string(holder->port());
    std::shared_ptr<Outlet> outlet = ncidOutlet(conf);
    // A failed listen still gives an outlet, unlike a missing address, because something has to
    // carry the message to tend() and endReport().
    ASSERT_TRUE(outlet);
    std::string said = "korvel: NCID: cannot listen on " + conf.ncid.listen + ": Address already in use";
    EXPECT_EQ(outlet->tend(), std::vector<std::string>{said});
    EXPECT_TRUE(outlet->tend().empty()) << "said once";
    // The end report repeats the problem although tend() has already told it, and adds the line
    // feed that tend() leaves out.
    EXPECT_EQ(outlet->endReport(), said + "\n");
}

TEST(NcidOutlet, TheFeedsEventsReachAClientAsTheyHappen) {
    std::string problem;
    NcidServer::Options options;
    options.port = "0";
    options.helloSeconds = 0.05;
    std::unique_ptr<NcidServer> server = NcidServer::start(options, problem);
    ASSERT_TRUE(server) << problem;
    // The port is read now because the next line moves the server away and leaves this pointer
    // null.
    const int port = server->port();
    auto outlet = std::make_shared<NcidOutlet>(std::move(server), NcidCallLines::Options{"-", true, false});
    int64_t second = 0;
    Feed feed(
        [&] {
            // Braces evaluate left to right, so second is read before it is raised. Each event
            // reads the clock once and moves it on by a second: lineState gets 09:15:02, ringing
            // 03, ring 04, caller 05 and the end of ringing 06. An event added in between shifts
            // the times expected below.
            return FeedTime{second, WALL + second++ * 1'000'000, -5 * 3600};
        },
        [&](Feed& f) { f.subscribe(outlet); });

    NcidTestClient client(port);
    ASSERT_TRUE(client.connected());
    // Reading past the 300 line first makes the next line read one of the feed's own.
    client.readUntil("300 ");
    ASSERT_TRUE(outlet->server().waitClients(1, 5));
    feed.lineState(dos::LineState{});  // what the server does not read
    feed.ringing(true);
    feed.ring(1);
    EXPECT_EQ(client.readLine(), "CIDINFO: *LINE*-*RING*1*TIME*09:15:04*\n");
    feed.caller({"5551234", "SMITH JOHN", ""});
    EXPECT_EQ(client.readLine(), "CID: *DATE*12262026*TIME*0915*LINE*-*NMBR*5551234*MESG*NONE*NAME*SMITH JOHN*\n");
    feed.ringing(false);
    EXPECT_EQ(client.readLine(), "CIDINFO: *LINE*-*RING*0*TIME*09:15:06*\n");
    // The caller has been told already, so the call's end adds no line before the connection
    // closes.
    feed.call(dos::CallReport{});
    feed.finish(1);
    EXPECT_TRUE(client.closedWithin());
    EXPECT_EQ(client.problem(), "");
    EXPECT_EQ(feed.endReport(), "");
}

}  // namespace
