#include "platform/linux/com_mapping.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/uucp_lock.h"
#include "tests/support/scoped_env.h"

namespace {

TEST(ComMapping, MachinePortsInComOrder) {
    const std::vector<std::string> listed = {"/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyS10",  "/dev/ttyAMA0",
                                             "/dev/ttyS2",   "/dev/rfcomm0", "/dev/ttyUSB0", "/dev/ttyS0",
                                             "/dev/ttyS1",   "/dev/ttyS",    "/dev/ttySx1"};
    auto hasUart = [](const std::string& d) { return d != "/dev/ttyS0" && d != "/dev/ttyS2"; };
    EXPECT_EQ(orderComDevices(listed, hasUart),
              (std::vector<std::string>{"/dev/ttyS1", "/dev/ttyS10", "/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1"}));
}

TEST(ComMapping, EnvironmentNamesTheDeviceOrTheSimulatedLine) {
    struct Case {
        const char* value;
        ComTarget::Kind kind;
        const char* path;
    } cases[] = {
        {"/dev/ttyACM0", ComTarget::DEVICE, "/dev/ttyACM0"},
        {"/dev/serial/by-id/usb-modem", ComTarget::DEVICE, "/dev/serial/by-id/usb-modem"},
        {"sim:docs/demo-line.scn", ComTarget::SIM, "docs/demo-line.scn"},
    };
    ScopedEnv env;
    for (const auto& c : cases) {
        env.set("KORVEL_COM3", c.value);
        ComTarget t = comTarget(3);
        EXPECT_EQ(t.kind, c.kind) << c.value;
        EXPECT_EQ(t.path, c.path) << c.value;
        EXPECT_TRUE(t.named) << c.value;
    }
    // An empty value counts as not set: COM3 is then looked for among the machine's ports.
    env.set("KORVEL_COM3", "");
    EXPECT_FALSE(comTarget(3).named);
}

TEST(UucpLock, LockNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"/dev/ttyUSB0", "LCK..ttyUSB0"}, {"/dev/ttyS1", "LCK..ttyS1"}, {"/dev/pts/3", "LCK..pts_3"}};
    for (auto [device, name] : cases) EXPECT_EQ(uucpLockName(device), name) << device;
}

}  // namespace
