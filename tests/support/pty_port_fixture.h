// A COM port on a pseudo-terminal pair for tests of the real backend's
// serial side: COM1 names the slave, the test plays the modem on the
// master, and the UUCP locks go to a folder of the test's own.
#pragma once

#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/linux/port_reason.h"
#include "platform/linux/uucp_lock.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sim_fixture.h"

class PtyPortTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        char name[256];
        int slave = -1;
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        ::close(slave);
        device = name;
        lockDir = dir() + "/lock";
        std::filesystem::create_directories(lockDir);
        setUucpLockDirectory(lockDir);
        env.set("KORVEL_COM1", device);
        clearPortFailureReport();
    }
    void TearDown() override {
        SimTest::TearDown();
        if (master >= 0) ::close(master);
        setUucpLockDirectory("/var/lock");
        clearPortFailureReport();
    }
    std::string lockFile() const { return lockDir + "/" + uucpLockName(device); }

    int master = -1;
    ScopedEnv env;  // KORVEL_COMn and whatever else a test sets
    std::string device, lockDir;
};
