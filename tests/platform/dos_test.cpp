// The shared layer of the DOS model: what it answers alike for every
// backend (the keyboard buffer, the mouse driver, the program file's archive
// bit) and which of its calls are polls that let time pass.
#include "platform/dos.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/support/scripted_port.h"
#include "tests/support/sim_fixture.h"

namespace {

class DosTest : public SimTest {};

TEST_F(DosTest, TheProgramGetsTheMachinesSettingsFromTheBackend) {
    SimPlatform::Config config;
    config.conf.machine.line.callerId = true;
    config.conf.machine.files.callLogDirectory = "logs";
    start(config);
    EXPECT_TRUE(dos::machineSettings().line.callerId);
    EXPECT_TRUE(dos::machineSettings().line.wordsWanted());
    EXPECT_EQ(dos::machineSettings().files.callLogDirectory, "logs");
}

TEST_F(DosTest, EveryPollLetsOnePollsTimePassAndNothingElseDoes) {
    SimPlatform::Config config;
    config.mouse = true;
    start(config);
    sim->setComFactory([](int) { return std::make_unique<ScriptedPort>(std::make_shared<PortScript>()); });
    int x, y, b;
    struct Call {
        const char* what;
        std::function<void()> call;
        bool poll;
    };
    const Call calls[] = {
        {"keyWaiting", [] { dos::keyWaiting(); }, true},
        {"mouseReset", [] { dos::mouseReset(); }, true},
        {"mouseState", [&] { dos::mouseState(x, y, b); }, true},
        {"mousePressCount", [&] { dos::mousePressCount(0, x, y); }, true},
        {"mouseMotion", [&] { dos::mouseMotion(x, y); }, true},
        {"biosTicks", [] { dos::biosTicks(); }, true},
        {"monotonicTicks", [] { dos::monotonicTicks(); }, true},
        {"getDate", [] { dos::getDate(); }, true},
        {"getTime", [] { dos::getTime(); }, true},
        {"comModemStatus with no port open", [] { dos::comModemStatus(); }, true},
        {"comOpen", [] { dos::comOpen(1); }, false},
        {"comRead", [] { dos::comRead(); }, true},
        {"comModemStatus", [] { dos::comModemStatus(); }, true},
        {"comWrite", [] { dos::comWrite("AT\r"); }, false},
        {"mouseShow", [] { dos::mouseShow(); }, false},
        {"mouseLimitsX", [] { dos::mouseLimitsX(0, 639); }, false},
        {"setCursor", [] { dos::setCursor(3, 4); }, false},
        {"cursorRow", [] { dos::cursorRow(); }, false},
        {"fineSeconds", [] { dos::fineSeconds(); }, false},
        {"flushKeyboard", [] { dos::flushKeyboard(); }, false},
    };
    for (const auto& c : calls) {
        long long before = sim->now();
        c.call();
        EXPECT_EQ(sim->now() - before, c.poll ? SimPlatform::POLL_MICROS : 0) << c.what;
    }
}

TEST_F(DosTest, TheKeyboardBufferKeepsItsLimitAndItsOrder) {
    for (int i = 0; i < 70; ++i) sim->typeKey('a' + i % 26, "a");
    EXPECT_EQ(sim->keysWaiting(), 64);  // the keys beyond a full buffer are dropped
    for (int i = 0; i < 64; ++i) ASSERT_EQ(dos::readKey(), 'a' + i % 26);
    EXPECT_FALSE(dos::keyWaiting());
}

TEST_F(DosTest, PointerEventsCountOnlyOnceTheDriverFoundAMouse) {
    for (bool mouse : {false, true}) {
        SimPlatform::Config config;
        config.mouse = mouse;
        start(config);
        int x, y;
        sim->click(5, 10);  // before the driver's reset: not taken
        EXPECT_EQ(dos::mouseReset(), mouse);
        EXPECT_EQ(dos::mousePressCount(0, x, y), 0);
        sim->click(5, 10);
        EXPECT_EQ(dos::mousePressCount(0, x, y), mouse ? 1 : 0) << mouse;
        if (mouse) {
            EXPECT_EQ(x, 72);  // where the click was: column 10, row 5
            EXPECT_EQ(y, 32);
        }
    }
}

TEST_F(DosTest, OnlyTheProgramFilesArchiveBitIsKept) {
    SimPlatform::Config config;
    config.firstRun = true;
    start(config);
    std::string program = dos::ownPath();
    EXPECT_EQ(dos::getFileAttributes(program), dos::ATTR_ARCHIVE);
    EXPECT_EQ(dos::setFileAttributes(program, 0), 0);
    EXPECT_EQ(dos::getFileAttributes(program), 0);

    writeFile("OTHER.TXT", "x");
    EXPECT_EQ(dos::setFileAttributes("OTHER.TXT", dos::ATTR_HIDDEN), dos::getFileAttributes("OTHER.TXT"));
    EXPECT_EQ(dos::getFileAttributes("MISSING.TXT"), -1);
}

}  // namespace
