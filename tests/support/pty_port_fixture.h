// A COM port on a pseudo-terminal pair for tests of the real backend's
// serial side: COM1 names the slave, the test plays the modem on the
// master, and the UUCP locks go to a folder of the test's own.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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
        for (int fd : heldSlaves_) ::close(fd);
        setUucpLockDirectory("/var/lock");
        clearPortFailureReport();
    }
    std::string lockFile() const { return lockDir + "/" + uucpLockName(device); }
    // The modem is unplugged: the master end closes. A descriptor of the
    // slave is kept to the end of the test, so that the pty's number is not
    // given to another program's terminal (another test's, run beside this
    // one) while the program, looking for its port to come back, may open
    // that path and greet what it finds there with AT.
    void unplugModem() {
        if (int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
            heldSlaves_.push_back(fd);
        ::close(master);
        master = -1;
    }

    int master = -1;
    ScopedEnv env;  // KORVEL_COMn and whatever else a test sets
    std::string device, lockDir;

private:
    std::vector<int> heldSlaves_;
};
