// What the fuzz targets share: a scratch directory that is the only place
// they write, a simulated platform on it, and the check that turns a broken
// promise into a crash the fuzzer keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "platform/sim/sim_platform.h"

// This process's scratch directory (under $TMPDIR), made at the first call
// and removed at exit.
const std::string& fuzzScratch();
// An empty directory of that name inside the scratch directory.
std::string freshScratchDirectory(const std::string& name);
void writeScratchFile(const std::string& path, const std::string& bytes);
std::string readScratchFile(const std::string& path);

// A stream that drops what it is given: a transcript nobody reads.
std::ostream& discardedOutput();

// The program's state as at process entry and a simulated platform on dir,
// installed for the life of the object.
class FuzzPlatform {
public:
    explicit FuzzPlatform(const std::string& dir);
    ~FuzzPlatform();
    SimPlatform& sim() { return *sim_; }

private:
    std::unique_ptr<SimPlatform> sim_;
};

// A promise of the code under test; a broken one aborts with the message,
// which the fuzzer reports as a crash and keeps the input of.
void expect(bool kept, const std::string& promise);

inline std::string inputText(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}
