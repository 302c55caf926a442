// A simulated platform for unit tests: a fresh working directory, a virtual
// clock at a chosen start, and the platform installed for the test's length.
// Every test starts from the program's state at process entry.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "platform/sim/sim_platform.h"

class SimTest : public ::testing::Test {
protected:
    // The program's state is renewed as each test's fixture is made, so
    // that a fixture with a SetUp of its own starts from it too.
    SimTest();
    void SetUp() override;
    void TearDown() override;
    // Replaces the platform with one built from this configuration (its dir is filled in).
    void start(SimPlatform::Config config);
    std::string dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    void writeFile(const std::string& name, const std::string& bytes) const;
    std::string readFile(const std::string& name) const;
    bool exists(const std::string& name) const;
    std::string transcriptText() const { return transcript_.str(); }
    // The platform start() builds: a test that watches what the machine is
    // told gives one of its own.
    virtual std::unique_ptr<SimPlatform> makePlatform(const SimPlatform::Config& config) {
        return std::make_unique<SimPlatform>(config);
    }

    std::unique_ptr<SimPlatform> sim;

private:
    std::string dir_;
    std::ostringstream transcript_;
};

// A fresh, empty scratch directory under the build tree.
std::string scratchDirectory(const std::string& name);
