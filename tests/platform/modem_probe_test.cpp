// The probe's exchange with a port that follows a script: what it sends,
// how it finds the OK, and when it gives up, on a test clock.
#include "platform/linux/modem_probe.h"

#include <gtest/gtest.h>

#include "tests/support/scripted_port.h"

namespace {

struct ProbeRun {
    ProbeOutcome outcome;
    std::string written;
    int reads = 0;
    double took = 0;
};

// Every wait lets 0.1 s go by, however long it may be.
ProbeRun run(std::deque<std::string> reads, std::string thenEachRead = "") {
    auto script = std::make_shared<PortScript>();
    script->reads = std::move(reads);
    script->thenEachRead = std::move(thenEachRead);
    ScriptedPort port(script);
    double now = 0;
    ProbeClock clock{[&] { return now; }, [&](double most) { now += std::min(most, 0.1); }};
    ProbeRun r;
    r.outcome = probeModem(port, clock);
    r.written = script->written;
    r.reads = script->readCount;
    r.took = now;
    return r;
}

TEST(ModemProbe, AnOkFoundWhereverItComes) {
    const struct {
        const char* what;
        std::deque<std::string> reads;
        int reads_;
    } cases[] = {
        {"at once, after its echo", {"AT\r\r\nOK\r\n"}, 1},
        {"after a pause", {"", "", "AT\r", "\r\nOK\r\n"}, 4},
        {"split over two reads", {"AT\r\r\nO", "K\r\n"}, 2},
        {"split after a babble longer than is kept", {std::string(1000, '~') + "O", "K"}, 2},
    };
    for (const auto& c : cases) {
        ProbeRun r = run(c.reads);
        EXPECT_EQ(r.outcome.result, ProbeOutcome::ANSWERED) << c.what;
        EXPECT_EQ(r.written, "AT\r") << c.what;
        EXPECT_EQ(r.reads, c.reads_) << c.what;
    }
}

TEST(ModemProbe, NoOkWithinTheTimeKeepsTheNewestOfTheReply) {
    ProbeRun silent = run({});
    EXPECT_EQ(silent.outcome.result, ProbeOutcome::NO_ANSWER);
    EXPECT_EQ(silent.outcome.reply, "");
    EXPECT_NEAR(silent.took, PROBE_SECONDS, 1e-9);

    std::string chunk;
    for (int i = 0; i < 10; ++i) chunk += "0123456789";
    ProbeRun babble = run({}, chunk);  // 21 reads of 100 bytes
    EXPECT_EQ(babble.outcome.result, ProbeOutcome::NO_ANSWER);
    EXPECT_EQ(babble.outcome.reply.size(), 256u);
    EXPECT_EQ(babble.outcome.reply.substr(250), "456789");
    EXPECT_NEAR(babble.took, PROBE_SECONDS, 1e-9);
}

TEST(ModemProbe, ADeviceErrorIsRaised) {
    auto script = std::make_shared<PortScript>();
    script->failingReads = -1;
    ScriptedPort port(script);
    double now = 0;
    ProbeClock clock{[&] { return now; }, [&](double most) { now += most; }};
    try {
        probeModem(port, clock);
        ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, ERR_DEVICE_IO);
    }
}

}  // namespace
