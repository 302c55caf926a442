// While the exchange forwards the line on the program's word, the line a
// signal's way out would write says so; once forwarding is cancelled it is
// empty again.
#include <gtest/gtest.h>

#include "config/configfile.h"
#include "config/settings.h"
#include "platform/keys.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"

namespace {

class ForwardingNote : public LineTest {};

TEST_F(ForwardingNote, FollowsWhatTheExchangeWasLastAskedFor) {
    startLine(modemsOn({1}), 9, 0, 40);  // Monday
    setDefaultSettings();
    settings.forwarding = YES;
    settings.forwardSchedule.day[2] = {541, 542, "555-0100"};  // 9:01 to 9:02
    writeConfigFile("TOLVERN.CFG");

    std::vector<std::string> notes;
    for (double at : {30.0, 110.0, 170.0}) atSeconds(at, [&] { notes.push_back(sim->signalExitNote()); });
    atSeconds(175, [&] { sim->typeKey(keys::alt('Q'), "Alt+Q"); });
    atSeconds(200, [&] { sim->typeKey('D', "D"); });
    EXPECT_EQ(programMain("/G:M"), 0);

    // Before the window, inside it (set from 9:01:50), and after the pass at
    // 9:03:14 has cancelled it.
    EXPECT_EQ(notes, (std::vector<std::string>{"", "Call forwarding was left on 555-0100\n", ""}));
}

}  // namespace
