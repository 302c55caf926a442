#include "setup/configmenu.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "base/runtime_error.h"
#include "config/configfile.h"
#include "config/settings.h"
#include "setup/configmenu_items.h"
#include "shell/errors.h"
#include "shell/startup.h"
#include "tests/support/sim_fixture.h"

namespace {

TEST(ConfigMenuItems, EachValueStandsWhereItsLabelLeavesRoom) {
    std::set<std::pair<int, int>> places;
    for (const MenuItem& item : menuItems) {
        SCOPED_TRACE(item.label);
        EXPECT_EQ(item.label[1], item.key) << "the key stands inside the parentheses";
        EXPECT_TRUE(places.insert({item.row, item.col}).second) << "two items at one place";
        int length = static_cast<int>(std::strlen(item.label));
        if (item.valueCol == 0) continue;
        if (item.fieldWidth == 0) {
            EXPECT_EQ(item.valueCol, item.col + length) << "the value follows the label";
        } else {
            std::string field(item.label + (item.valueCol - item.col), static_cast<size_t>(item.fieldWidth));
            EXPECT_EQ(field.find_first_not_of("#."), std::string::npos) << "the value replaces the field " << field;
        }
    }
}

TEST(ConfigMenuItems, HowValuesAreShown) {
    const struct {
        double value;
        int digits, decimals;
        const char* shown;
    } numbers[] = {
        {1, 1, 0, "1"},        {7, 2, 0, " 7"},     {12, 1, 0, "%12"},     {-1, 1, 0, "%-1"},
        {0, 1, 1, "0.0"},      {0.5f, 1, 1, "0.5"}, {0.25f, 1, 1, "0.3"},  {9.96f, 1, 1, "%10.0"},
        {12.5, 1, 1, "%12.5"}, {-0.5, 1, 1, "-.5"}, {-0.04f, 1, 1, "0.0"},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(numberField(n.value, n.digits, n.decimals), n.shown)
            << n.value << " in " << n.digits << "." << n.decimals;

    const struct {
        const char* labels;
        int code, width;
        const char* shown;
    } labels[] = {
        {" LLSSSL", 1, 2, "LL"},
        {" LLSSSL", 3, 2, "SL"},
        {" LLSSSL", 0, 2, "??"},
        {" LLSSSL", 4, 2, "??"},
        {" LLSSSL", -1, 2, "??"},
        {" LLSS", 3, 2, "??"},
        {"    ResetSave Add  ", 2, 5, "Save "},
        {"    ResetSave Add  ", 3, 5, "Add  "},
        {"    ResetSave Add  ", 4, 5, "??   "},
        {"    Tone Pulse", 2, 5, "Pulse"},
        {"    Tone Pulse", 5, 5, "??   "},
    };
    for (const auto& l : labels) EXPECT_EQ(labelAt(l.labels, l.code, l.width), l.shown) << l.labels << " " << l.code;

    EXPECT_EQ(yesNoMark(YES), "Y");
    EXPECT_EQ(yesNoMark(NO), "N");
    EXPECT_EQ(yesNoMark(1), "Y") << "any non-zero value is yes";
}

TEST(ConfigMenuItems, ValueSteps) {
    const struct {
        const char* what;
        int got, want;
    } steps[] = {
        {"port 4 goes round to 1", nextInCycle(4, 1, 4), 1},
        {"rings 9 go round to 0", nextInCycle(9, 0, 9), 0},
        {"a cadence of 7 starts again at 1", nextInCycle(7, 1, 3), 1},
        {"a port of 0 starts again at 1", nextInCycle(0, 1, 4), 1},
        {"dial type 5 counts as 1 and gives 2", otherOfTwo(5), 2},
        {"dial type 2 gives 1", otherOfTwo(2), 1},
        {"foreground 6 over 7 skips to 8", nextForeground(6, 7), 8},
        {"foreground 15 gives 0", nextForeground(15, 7), 0},
        {"foreground 14 over 15 would skip past 15 to 0", nextForeground(14, 15), 0},
        {"background 7 under 1 skips to 2", nextBackground(7, 1), 2},
        {"background 7 under 2 gives 1", nextBackground(7, 2), 1},
        {"background 6 under 7 skips 7 and goes round to 1", nextBackground(6, 7), 1},
        {"background 0 under 1 skips 0 and 1", nextBackground(0, 1), 2},
        {"maximum 9 gives 1", nextMaxAttempts(9), 1},
        {"minimum 3 over maximum 1 is lowered, then wraps to 1", nextMinAttempts(3, 1), 1},
        {"minimum 3 at maximum 3 wraps to 1", nextMinAttempts(3, 3), 1},
        {"minimum 1 under maximum 3 gives 2", nextMinAttempts(1, 3), 2},
    };
    for (const auto& s : steps) EXPECT_EQ(s.got, s.want) << s.what;
}

// The whole program on the simulated platform, driven by keys.
class ConfigMenuProgram : public SimTest {
protected:
    int run(const std::vector<int>& keyCodes) {
        long long t = sim->now();
        for (int code : keyCodes) sim->at(t += 1000000, [this, code] { sim->typeKey(code, "k"); });
        return programMain("");
    }
};

TEST_F(ConfigMenuProgram, SaveAndExitWritesTheConfigurationFile) {
    EXPECT_EQ(run({'C', '0', 'D'}), EXIT_OK);
    std::string saved = readFile("TOLVERN.CFG");
    // The same bytes as the file writer gives for the defaults: 66 lines,
    // each ended by CR LF.
    setDefaultSettings();
    writeConfigFile("DEFAULTS.CFG");
    EXPECT_EQ(saved, readFile("DEFAULTS.CFG"));
}

TEST_F(ConfigMenuProgram, AFailedSaveIsReportedAndTheOldFileStays) {
    setDefaultSettings();
    settings.comPort = 3;
    writeConfigFile("TOLVERN.CFG");
    std::string before = readFile("TOLVERN.CFG");
    sim->files().failWritesAfter(100, ERR_DISK_FULL);
    EXPECT_EQ(run({'C', '1', '0'}), EXIT_RUNTIME_ERROR);
    sim->files().failWritesAfter(-1, 0);
    EXPECT_EQ(readFile("TOLVERN.CFG"), before);
    EXPECT_FALSE(exists("TOLVERN.CFG.$$$"));
    EXPECT_NE(transcriptText().find("Error # 61"), std::string::npos) << transcriptText().substr(0, 2000);
}

}  // namespace
