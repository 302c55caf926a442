#include "setup/schedule_editor.h"

#include <gtest/gtest.h>

#include "config/settings.h"
#include "platform/dos.h"
#include "tests/support/screen_helpers.h"
#include "tests/support/sim_fixture.h"
#include "ui/buttons.h"

namespace {

class ScheduleEditor : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        setDefaultSettings();
        mousePresent = false;
    }
};

// Every editor left at once with "0" stores the copy unchanged and puts back
// every cell (characters and colours) and the cursor as they were.
TEST_F(ScheduleEditor, LeavingAtOnceChangesNothing) {
    WeeklySchedule* schedules[6] = {nullptr,
                                    &settings.forwardSchedule,
                                    &settings.notifySchedule,
                                    &settings.abhSchedule,
                                    &settings.wakeUpSchedule,
                                    &settings.abortSchedule};
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        for (int d = 1; d <= 7; ++d)
            schedules[n]->day[d] = {60 * d + n, 100 * d, n == 3 || n == 5 ? "" : "555-01" + std::to_string(d)};
        WeeklySchedule before = *schedules[n];
        for (int r = 1; r <= dos::SCREEN_ROWS; ++r)
            for (int c = 1; c <= dos::SCREEN_COLS; ++c)
                dos::cell(r, c) = {static_cast<uint8_t>('A' + (r + c) % 26), static_cast<uint8_t>(r * 7 + c)};
        std::string screen = sim->screenText();
        std::vector<uint8_t> colours;
        for (int i = 0; i < dos::SCREEN_ROWS * dos::SCREEN_COLS; ++i) colours.push_back(dos::videoMemory()[i].attr);
        dos::setCursor(10, 20);
        dos::setCursorVisible(true);
        sim->at(sim->now() + 100000, [this] { sim->typeKey('0', "0"); });

        editSchedule(n);

        EXPECT_EQ(sim->screenText(), screen);
        for (int i = 0; i < dos::SCREEN_ROWS * dos::SCREEN_COLS; ++i)
            ASSERT_EQ(dos::videoMemory()[i].attr, colours[static_cast<size_t>(i)]) << "cell " << i;
        EXPECT_EQ(dos::cursorRow(), 10);
        EXPECT_EQ(dos::cursorCol(), 20);
        EXPECT_FALSE(dos::cursorVisible());
        for (int d = 1; d <= 7; ++d) {
            EXPECT_EQ(schedules[n]->day[d].onTime, before.day[d].onTime);
            EXPECT_EQ(schedules[n]->day[d].offTime, before.day[d].offTime);
            EXPECT_EQ(schedules[n]->day[d].number, before.day[d].number);
        }
    }
}

}  // namespace
