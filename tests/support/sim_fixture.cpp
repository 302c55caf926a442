#include "tests/support/sim_fixture.h"

#include <filesystem>
#include <fstream>

#include "platform/backend.h"
#include "shell/shell_record.h"

std::string scratchDirectory(const std::string& name) {
    std::string safe;
    for (char c : name) safe += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    std::filesystem::path p = std::filesystem::path(KORVEL_BINARY_DIR) / "test-scratch" / safe;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

SimTest::SimTest() { resetProgramState(); }

// Again here, for a test that tears down and sets up anew between cases.
void SimTest::SetUp() {
    resetProgramState();
    start(SimPlatform::Config{});
}

void SimTest::start(SimPlatform::Config config) {
    if (dir_.empty()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = scratchDirectory(std::string(info->test_suite_name()) + "." + info->name());
    }
    installPlatform(nullptr);
    sim.reset();
    config.dir = dir_;
    config.transcript = &transcript_;
    sim = makePlatform(config);
    installPlatform(sim.get());
}

void SimTest::TearDown() {
    installPlatform(nullptr);
    sim.reset();
}

void SimTest::writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string SimTest::readFile(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool SimTest::exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
