#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <streambuf>

#include "platform/backend.h"
#include "shell/shell_record.h"

namespace fs = std::filesystem;

namespace {
struct Scratch {
    std::string path;
    Scratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/korvel-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("korvel fuzz: scratch directory");
            std::abort();
        }
        path = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

class Discard : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};
}  // namespace

const std::string& fuzzScratch() {
    static Scratch scratch;
    return scratch.path;
}

std::string freshScratchDirectory(const std::string& name) {
    std::string dir = fuzzScratch() + "/" + name;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir);
    return dir;
}

void writeScratchFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readScratchFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::ostream& discardedOutput() {
    static Discard buffer;
    static std::ostream out(&buffer);
    return out;
}

FuzzPlatform::FuzzPlatform(const std::string& dir) {
    resetProgramState();
    SimPlatform::Config config;
    config.dir = dir;
    sim_ = std::make_unique<SimPlatform>(config);
    installPlatform(sim_.get());
}

FuzzPlatform::~FuzzPlatform() { installPlatform(nullptr); }

void expect(bool kept, const std::string& promise) {
    if (kept) return;
    std::fprintf(stderr, "broken promise: %s\n", promise.c_str());
    std::abort();
}
