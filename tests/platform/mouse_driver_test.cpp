#include "platform/mouse_driver.h"

#include <gtest/gtest.h>

namespace {

TEST(MouseDriver, LimitsClampAndCountersResetWhenRead) {
    MouseDriver m;
    m.reset(0, 0);
    m.limitsX(8, 544);   // columns 2..69
    m.limitsY(16, 176);  // rows 3..23
    int x, y, b;
    m.state(x, y, b);
    EXPECT_EQ(x, 8);  // the pointer is moved into the new limits
    EXPECT_EQ(y, 16);

    m.moveToCell(25, 80);
    m.state(x, y, b);
    EXPECT_EQ(x, 544);
    EXPECT_EQ(y, 176);
    int dx, dy;
    m.takeMotion(dx, dy);
    EXPECT_EQ(dx, 536);
    EXPECT_EQ(dy, 160);
    m.takeMotion(dx, dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);

    m.press(0);
    m.press(0);
    m.state(x, y, b);
    EXPECT_EQ(b, 1);
    m.release(0);
    m.press(2);
    EXPECT_EQ(m.takePressCount(0, x, y), 2);
    EXPECT_EQ(m.takePressCount(0, x, y), 0);
    EXPECT_EQ(m.takePressCount(2, x, y), 1);
    EXPECT_EQ(m.takePressCount(3, x, y), 0);
    m.state(x, y, b);
    EXPECT_EQ(b, 4);
}

TEST(MouseDriver, ShowNeverGoesAboveShown) {
    MouseDriver m;
    m.reset(320, 96);
    EXPECT_FALSE(m.visible());
    m.show();
    m.show();
    EXPECT_TRUE(m.visible());
    m.hide();
    EXPECT_FALSE(m.visible());  // one hide undoes the shows, however many
    m.hide();
    m.show();
    EXPECT_FALSE(m.visible());
    m.show();
    EXPECT_TRUE(m.visible());
}

}  // namespace
