// The NCID server against scripted clients on loopback: the start-up, the
// call history at connect, the lines of a call to every client, and its
// bounds: fifty clients, one more turned away, and one that never reads
// let go while the others get every line.
#include "platform/ncid/ncid_server.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ncid/ncid_lines.h"
#include "tests/support/ncid_client.h"

namespace {

const NcidTime MORNING{2026, 12, 26, 9, 15, 2};

// The number is the only part that varies, which lets a test tell lines apart and compare them
// whole.
std::string cidLine(const std::string& number) {
    return ncidCallLine(NcidCallType::CID, MORNING, "-", {number, "SMITH JOHN", ""});
}

// GoogleTest builds a new fixture for each test, so each has its own server, and clients held as
// locals in a test are gone before the server is destroyed.
class NcidServerTest : public ::testing::Test {
protected:
    NcidServer::Options options() const {
        NcidServer::Options o;
        // Port 0 lets the system pick a free one, so tests do not collide; the real number comes
        // from server->port().
        o.port = "0";
        // A client that sends nothing waits this long for its 300 line, so a short time keeps the
        // tests quick.
        o.helloSeconds = 0.05;
        return o;
    }
    // The ASSERT macros work only in functions returning void, which is why the server goes into
    // the member instead of being returned.
    void start(const NcidServer::Options& o) {
        std::string problem;
        server = NcidServer::start(o, problem);
        ASSERT_TRUE(server) << problem;
        ASSERT_GT(server->port(), 0);
    }
    std::unique_ptr<NcidTestClient> connect(int receiveBuffer = 0) {
        auto client = std::make_unique<NcidTestClient>(server->port(), "127.0.0.1", receiveBuffer);
        // Only an EXPECT is possible here, because the function returns a value.
        EXPECT_TRUE(client->connected());
        return client;
    }
    // The client's start-up, to its 300 line, every line checked.
    static std::vector<std::string> startUp(NcidTestClient& client) {
        // The 300 line is included in what comes back, so a plain start-up counts four lines: 200,
        // 210, 251 and 300.
        std::vector<std::string> lines = client.readUntil("300 ");
        EXPECT_EQ(client.problem(), "");
        return lines;
    }
    std::unique_ptr<NcidServer> server;
};

TEST_F(NcidServerTest, ANewClientGetsTheBannerTheApiAndTheEndOfTheStartUp) {
    start(options());
    auto client = connect();
    std::vector<std::string> lines = startUp(*client);
    EXPECT_EQ(lines, (std::vector<std::string>{ncidServerLine(), ncidApiLine(), "251 Call log not sent\n",
                                               "300 End of connection startup\n"}));
}

TEST_F(NcidServerTest, TheStartUpNamesTheServersOptions) {
    NcidServer::Options o = options();
    o.startupOptions = {"hangup-1"};
    start(o);
    auto client = connect();
    std::vector<std::string> lines = startUp(*client);
    // The option adds a fifth line, between the 251 and the 300; the count is asserted first so
    // that the index below is in range.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], "OPT: hangup-1\n");
}

TEST_F(NcidServerTest, TheCallHistoryGoesToAClientThatAsksForIt) {
    struct Case {
        const char* what;
        std::vector<const char*> hello;  // what the client sends after 210
        bool history;                    // there is a history
        std::vector<std::string> calls;  // its lines
        std::vector<std::string> log;    // what the start-up says between 210 and 300
    };
    const std::string a = ncidCallLine(NcidCallType::CIDLOG, MORNING, "-", {"5551234", "A", ""});
    const std::string b = ncidCallLine(NcidCallType::HUPLOG, MORNING, "-", {"5550000", "B", ""});
    const Case cases[] = {
        {"asked, with calls",
         {"HELLO: IDENT: client test 1.0\n", "HELLO: CMD: send_log\n"},
         true,
         {a, b},
         {"254 Start of call log\n", a, b, "250 End of call log\n"}},
        {"asked, with a CR LF line end",
         {"HELLO: CMD: send_log\r\n"},
         true,
         {a},
         {"254 Start of call log\n", a, "250 End of call log\n"}},
        {"asked, none yet", {"HELLO: CMD: send_log\n"}, true, {}, {"252 Call log empty\n"}},
        {"asked, with no history", {"HELLO: CMD: send_log\n"}, false, {}, {"253 No Call log\n"}},
        {"not asked", {"HELLO: IDENT: client test 1.0\n"}, true, {a}, {"251 Call log not sent\n"}},
        {"asked and then not",
         {"HELLO: CMD: send_log\n", "HELLO: CMD: no_log\n"},
         true,
         {a},
         {"251 Call log not sent\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NcidServer::Options o = options();
        // The hello lines have to arrive within this time to be heeded, so it is longer than in
        // the other tests' default.
        o.helloSeconds = 0.15;
        // No function at all means 253, and a function that returns an empty list means 252. The
        // calls are copied into the function, which the server keeps.
        if (c.history) o.history = [calls = c.calls] { return std::optional<std::vector<std::string>>(calls); };
        start(o);
        auto client = connect();
        // Banner and API line are read before anything is sent, so the lines startUp collects
        // begin with the answer about the log.
        ASSERT_EQ(client->readLine(), ncidServerLine());
        ASSERT_EQ(client->readLine(), ncidApiLine());
        for (const char* line : c.hello) client->send(line);
        std::vector<std::string> lines = startUp(*client);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "300 End of connection startup\n");
        lines.pop_back();
        // With the 300 line taken off, only the log's answer is left. Where a client asks and then
        // declines, the later command counts.
        EXPECT_EQ(lines, c.log);
        server.reset();
    }
}

TEST_F(NcidServerTest, HelloLinesAfterTheStartUpAskForNothing) {
    NcidServer::Options o = options();
    // There is a history to send, so a late request that was honoured would show up as a 254 line.
    o.history = [] { return std::optional<std::vector<std::string>>(std::vector<std::string>{cidLine("1")}); };
    start(o);
    auto client = connect();
    startUp(*client);
    client->send("HELLO: CMD: send_log\n");
    server->send({cidLine("5551234")});
    EXPECT_EQ(client->readLine(), cidLine("5551234"));
}

TEST_F(NcidServerTest, EveryClientGetsEveryLineInOrderAndOneInItsStartUpGetsThemAfterIt) {
    NcidServer::Options o = options();
    // The longer start-up leaves time to send lines while the second client is still in it.
    o.helloSeconds = 0.3;
    start(o);
    auto first = connect();
    startUp(*first);
    auto second = connect();
    ASSERT_EQ(second->readLine(), ncidServerLine());
    // A client counts as soon as it is taken on, even before its 300 line, so both are sure to be
    // there when the lines are sent.
    ASSERT_TRUE(server->waitClients(2, 5));
    // The second is still in its start-up: the lines wait for its end.
    server->send({ncidRingLine("-", 1, MORNING), cidLine("5551234")});
    EXPECT_EQ(first->readLine(), ncidRingLine("-", 1, MORNING));
    EXPECT_EQ(first->readLine(), cidLine("5551234"));
    std::vector<std::string> lines = second->readUntil(cidLine("5551234"));
    // The banner was read above, so the five are 210, 251, 300, the ring and the call; the held
    // lines come after the 300 in the order they were sent.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "300 End of connection startup\n");
    EXPECT_EQ(lines[3], ncidRingLine("-", 1, MORNING));
    EXPECT_EQ(second->problem(), "");
}

TEST_F(NcidServerTest, FiftyClientsAreServedAndTheFiftyFirstIsTurnedAwayWithAWord) {
    start(options());
    std::vector<std::unique_ptr<NcidTestClient>> clients;
    for (int i = 0; i < 50; ++i) clients.push_back(connect());
    // All fifty must have been taken on before the next connects, or it might not be the one over
    // the limit.
    ASSERT_TRUE(server->waitClients(50, 5));
    // The start-up lines are read off here so that the next line each client reads is the call.
    for (auto& c : clients) EXPECT_EQ(startUp(*c).size(), 4u);
    NcidTestClient fiftyFirst(server->port());
    std::optional<std::string> word = fiftyFirst.readLine();
    ASSERT_TRUE(word);
    // Looking for the text at position 0 only is a test for how the line starts: the client gets a
    // message where the banner would be.
    EXPECT_EQ(word->rfind("MSG: ", 0), 0u) << *word;
    EXPECT_EQ(ncidLineProblem(*word), "");
    EXPECT_TRUE(fiftyFirst.closedWithin());
    EXPECT_EQ(server->refused(), 1u);
    // Those served go on getting their lines.
    server->send({cidLine("5551234")});
    for (auto& c : clients) EXPECT_EQ(c->readLine(), cidLine("5551234"));
    // One leaves: there is room again.
    clients.front()->send("GOODBYE\n");
    EXPECT_TRUE(clients.front()->closedWithin());
    // The place is free only once the server has noticed the departure, so the new client waits
    // for the count to drop from 50 to 49.
    ASSERT_TRUE(server->waitClients(49, 5));
    auto another = connect();
    EXPECT_EQ(startUp(*another).size(), 4u);
    EXPECT_EQ(server->endReport(), "korvel: NCID: 1 client was turned away: 50 were served already\n");
}

TEST_F(NcidServerTest, AClientThatNeverReadsIsLetGoWhileTheOthersGetEveryLine) {
    NcidServer::Options o = options();
    // A call line here is 77 bytes, so 2000 of them come to 154,000, far beyond these 16,384
    // bytes, which hold about 212 lines. The small socket buffers keep the kernel from taking in
    // the rest.
    o.outputLimit = 16 * 1024;
    o.sendBuffer = 4096;
    start(o);
    auto stuck = connect(4096);
    // Its start-up is all the kernel's buffers hold of it; it reads nothing more.
    std::vector<std::unique_ptr<NcidTestClient>> readers;
    for (int i = 0; i < 3; ++i) {
        readers.push_back(connect());
        startUp(*readers.back());
    }
    ASSERT_TRUE(server->waitClients(4, 5));
    // The readers read each line as it comes; the stuck one falls behind.
    const int CALLS = 2000;
    for (int n = 0; n < CALLS; ++n) {
        server->send({cidLine(std::to_string(5550000 + n))});
        // Each reader takes the line before the next one is sent, so none of them comes near the
        // output limit. The assertion ends the test at the first missing line instead of failing
        // again for each of those after it.
        for (size_t r = 0; r < readers.size(); ++r)
            ASSERT_EQ(readers[r]->readLine(), cidLine(std::to_string(5550000 + n))) << "reader " << r;
    }
    for (auto& reader : readers) EXPECT_EQ(reader->problem(), "");
    // Exactly one: the readers live under the same limit and must not be counted.
    EXPECT_EQ(server->droppedBehind(), 1u);
    EXPECT_TRUE(stuck->closedWithin());
    EXPECT_TRUE(server->waitClients(3, 5));
    EXPECT_EQ(server->endReport(), "korvel: NCID: 1 client was let go for falling behind\n");
}

TEST_F(NcidServerTest, AClientIsLetGoForALineWithoutEndAndForGoodbye) {
    NcidServer::Options o = options();
    o.inputLimit = 100;
    start(o);
    auto flooding = connect();
    startUp(*flooding);
    // Five hundred characters with no line feed pass the limit of 100, so the server gives up
    // waiting for the line to end.
    flooding->send(std::string(500, 'x'));
    EXPECT_TRUE(flooding->closedWithin());
    auto leaving = connect();
    startUp(*leaving);
    // Blank lines and lines of no meaning are passed by.
    leaving->send("\n\r\nMSG: hello###DATE*01012026*\n");
    server->send({cidLine("1")});
    // The next line read is the call, which shows that the blank lines and the message drew no
    // answer and did not end the connection.
    EXPECT_EQ(leaving->readLine(), cidLine("1"));
    leaving->send("GOODBYE\n");
    EXPECT_TRUE(leaving->closedWithin());
    EXPECT_TRUE(server->waitClients(0, 5));
    // Neither departure is reported; the end report tells of clients turned away or fallen behind.
    EXPECT_EQ(server->endReport(), "");
}

TEST_F(NcidServerTest, TheEndClosesEveryConnectionAfterWhatItWasOwed) {
    start(options());
    auto client = connect();
    startUp(*client);
    server->send({cidLine("5551234")});
    // The end follows straight after the send, so the line may still be queued; it must go out
    // before the connection closes.
    server->finish();
    EXPECT_EQ(client->readLine(), cidLine("5551234"));
    EXPECT_TRUE(client->closedWithin());
    // Lines handed over after the end go nowhere.
    server->send({cidLine("1")});
}

TEST_F(NcidServerTest, AnAddressInUseIsSaid) {
    start(options());
    NcidServer::Options o = options();
    // The first server still holds this port, so the second start must fail, returning null and
    // filling in problem.
    o.port = std::to_string(server->port());
    std::string problem;
    EXPECT_FALSE(NcidServer::start(o, problem));
    EXPECT_EQ(problem, "korvel: NCID: cannot listen on 127.0.0.1:" + o.port + ": Address already in use\n");
    o.host = "no-such-host.invalid";
    EXPECT_FALSE(NcidServer::start(o, problem));
    // Only the beginning is compared, since the reason a name cannot be resolved is worded
    // differently from system to system. Names under .invalid are reserved and never resolve.
    EXPECT_EQ(problem.rfind("korvel: NCID: cannot listen on no-such-host.invalid:" + o.port + ": ", 0), 0u) << problem;
}

TEST_F(NcidServerTest, IPv6LoopbackIsServedToo) {
    NcidServer::Options o = options();
    o.host = "::1";
    std::string problem;
    // This does not go through start(), whose assertion would fail the test on a machine without
    // IPv6; here that is a reason to skip.
    server = NcidServer::start(o, problem);
    if (!server) GTEST_SKIP() << "no IPv6 loopback here: " << problem;
    NcidTestClient client(server->port(), "::1");
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(startUp(client).size(), 4u);
}

}  // namespace
