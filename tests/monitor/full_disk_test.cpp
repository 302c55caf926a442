// A disk that fills while monitoring logs calls: the program ends through
// the error handler, and the lines logged before stay whole.
#include <gtest/gtest.h>

#include "base/runtime_error.h"
#include "config/configfile.h"
#include "config/settings.h"
#include "shell/errors.h"
#include "shell/startup.h"
#include "tests/support/line_fixture.h"

namespace {

class FullDisk : public LineTest {};

TEST_F(FullDisk, WhileLoggingACallEndsTheProgramWithEveryEarlierLineIntact) {
    startLine(modemsOn({1}), 9, 0, 0);
    setDefaultSettings();
    settings.logAllCalls = YES;
    settings.logFileMode = 3;  // Add: the log of earlier days goes on
    for (int v = 0; v < 4; ++v) settings.cadenceTable.row[1][v] = v % 2 ? 4.0f : 2.0f;
    writeConfigFile("TOLVERN.CFG");
    const std::string earlier = "Incoming Call SS 4 rings on 01-02-2000 at 18:30\r\n";
    writeFile("TOLVERN.LOG", earlier);

    const std::vector<double> longLong = {2.0, 4.0};
    atSeconds(20, [&] { ports->line().ring(longLong, 2); });
    // Room for a few bytes more than the first call's line: the second is cut.
    atSeconds(50, [&] { sim->files().failWritesAfter(10, ERR_DISK_FULL); });
    atSeconds(60, [&] { ports->line().ring(longLong, 3); });
    int code = programMain("/G:M");

    EXPECT_EQ(code, EXIT_RUNTIME_ERROR);
    EXPECT_NE(transcriptText().find("ERR \"Error # 61 "), std::string::npos) << transcriptText();
    EXPECT_EQ(readFile("TOLVERN.LOG"), earlier + "Incoming Call LL 2 rings on 01-03-2000 at 09:00\r\n");
    EXPECT_GT(secondsNow(), 60);
    EXPECT_LT(secondsNow(), 90);
}

}  // namespace
