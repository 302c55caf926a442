// The way out of the program: the exit code, the error report, and the line
// that says call forwarding was left on; and what a missing port leads to.
#include "shell/errors.h"

#include <gtest/gtest.h>

#include <functional>

#include "config/settings.h"
#include "modem/channel.h"
#include "monitor/forwarding.h"
#include "monitor/monitor.h"
#include "platform/dos.h"
#include "setup/findmodem.h"
#include "setup/lost_port.h"
#include "setup/ringconfig.h"
#include "tests/support/line_fixture.h"
#include "tests/support/scripted_port.h"
#include "tests/support/sim_fixture.h"
#include "ui/port_not_found.h"

namespace {

class ProgramEnd : public SimTest {};

TEST_F(ProgramEnd, ForwardingLeftOnIsSaidAfterEveryOtherLine) {
    struct Case {
        const char* what;
        ExchangeForwarding forwarding;
        std::function<void()> program;
        int code;
        std::vector<std::string> errorLines;  // the ERR lines of the transcript, in order
    };
    const Case cases[] = {
        {"an abort exit while forwarding is on",
         {true, "555-0100"},
         [] { dos::exitProgram(251); },
         251,
         {"Call forwarding was left on 555-0100"}},
        {"a run-time error while forwarding is on",
         {true, "555-0100"},
         [] { raiseError(ERR_DISK_FULL); },
         EXIT_RUNTIME_ERROR,
         {"Error # 61 ", "Call forwarding was left on 555-0100"}},
        {"forwarding set with no number",
         {true, ""},
         [] { dos::exitProgram(12); },
         12,
         {"Call forwarding was left on"}},
        {"forwarding cancelled before the exit", {false, ""}, [] { dos::exitProgram(255); }, 255, {}},
        {"a run-time error with forwarding off",
         {false, ""},
         [] { raiseError(ERR_DISK_FULL); },
         EXIT_RUNTIME_ERROR,
         {"Error # 61 "}},
    };
    for (const auto& c : cases) {
        start(SimPlatform::Config{});  // each case is a run of its own: a note is said once a run
        size_t before = transcriptText().size();
        exchangeForwarding = c.forwarding;
        EXPECT_EQ(runUnderErrorHandler(c.program), c.code) << c.what;
        // It is a warning for the keeper (the journal's priority), like the other notes.
        const auto& service = sim->service();
        std::vector<dos::NoticeLevel> levels;
        for (size_t i = 0; i < service.notesAtEnd.size(); ++i)
            if (service.notesAtEnd[i].rfind("Call forwarding was left on", 0) == 0)
                levels.push_back(service.noteLevels[i]);
        EXPECT_EQ(levels, c.forwarding.on ? std::vector{dos::NoticeLevel::WARNING} : std::vector<dos::NoticeLevel>{})
            << c.what;
        std::vector<std::string> got;
        std::string text = transcriptText().substr(before);
        for (size_t at = text.find(" ERR \""); at != std::string::npos; at = text.find(" ERR \"", at + 1)) {
            std::string line = text.substr(at + 6, text.find('\n', at) - at - 7);
            got.push_back(line.substr(0, line.find("    at Compiler")));  // the location moves with every edit
        }
        EXPECT_EQ(got, c.errorLines) << c.what;
    }
    exchangeForwarding = ExchangeForwarding{};
}

class PortNotFound : public LineTest {};

// While the banner waits for its key, the port that failed is closed and its
// lock released already, whichever operation held it. Monitoring and the
// ring configuration give the lost port back to their callers, which show it.
TEST_F(PortNotFound, ThePortIsClosedBeforeTheBannerInEveryContext) {
    struct Case {
        const char* what;
        std::function<void()> operation;
    } cases[] = {
        {"monitoring",
         [] {
             LostPort lost = runMonitoring();
             EXPECT_TRUE(lost.lost);
             EXPECT_EQ(lost.port, 1);
             showLostPort(lost.port);
             leaveMonitoring();
         }},
        {"the ring configuration",
         [] {
             LostPort lost = learnCadence(1);
             EXPECT_TRUE(lost.lost);
             EXPECT_EQ(dos::comPort(), 0);  // closed before the caller's banner
             showLostPort(lost.port);
         }},
        {"the modem search", [] { FindModem(); }},
        {"no operation to go back to",
         [] {
             EXPECT_EQ(runUnderErrorHandler([] {
                           OpenModemPort(1);
                           SendModemLine("AT");
                       }),
                       EXIT_RUNTIME_ERROR);
         }},
    };
    for (const auto& c : cases) {
        startLine(modemsOn({2}));
        setDefaultSettings();
        // COM1 is there at the opening and gone at the first step after it.
        auto gone = std::make_shared<PortScript>();
        gone->failingReads = gone->failingWrites = gone->failingStatus = -1;
        sim->setComFactory([&](int port) -> std::unique_ptr<ComPort> {
            if (port == 1) return std::make_unique<ScriptedPort>(gone);
            return ports->open(port);
        });
        std::string banner;
        bool closed = false;
        int channelPort = -1;
        atSeconds(9, [&] {
            banner = sim->screenRow(24);
            closed = gone->closed;
            channelPort = dos::comPort();
        });
        keyAt(10);
        c.operation();
        EXPECT_EQ(banner, portNotFoundLine(1)) << c.what;
        EXPECT_TRUE(closed) << c.what;
        EXPECT_EQ(channelPort, 0) << c.what;
        EXPECT_GE(secondsNow(), 10) << c.what;  // the key ended the banner
    }
}

}  // namespace
