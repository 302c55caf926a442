#include "platform/linux/first_run.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/host_file.h"

namespace {

std::string identity(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return "";
    std::ostringstream s;
    s << st.st_dev << ':' << st.st_ino << ':' << st.st_size << ':' << st.st_mtim.tv_sec << '.' << st.st_mtim.tv_nsec;
    return s.str();
}

void makeDirectories(const std::string& path) {
    for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; ++at) ::mkdir(path.substr(0, at).c_str(), 0700);
}

// A line for each program file that has shown its introduction.
constexpr size_t RECORD_LIMIT = 1 << 20;

// Lines of "identity<TAB>path". A record that is no regular file is read
// as an empty one, and never waited on.
std::vector<std::pair<std::string, std::string>> readRecord() {
    std::vector<std::pair<std::string, std::string>> entries;
    std::string text;
    HostFileTrouble trouble;
    readHostFile(firstRunRecordPath(), RECORD_LIMIT, LinkRule::FOLLOW, text, trouble);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto tab = line.find('\t');
        if (tab != std::string::npos) entries.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    return entries;
}

}  // namespace

std::string firstRunRecordPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string base;
    if (state && *state == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/state";
    else
        base = "/tmp";
    return base + "/korvel/seen-programs";
}

int programArchiveAttribute(const std::string& programPath) {
    std::string id = identity(programPath);
    if (id.empty()) return -1;
    for (const auto& [seen, path] : readRecord())
        if (seen == id && path == programPath) return 0;
    return 0x20;
}

int setProgramArchiveAttribute(const std::string& programPath, int attributes, std::string* why) {
    auto failed = [&](const std::string& what) {
        if (why) *why = what + ": " + std::strerror(errno);
        return -1;
    };
    std::string id = identity(programPath);
    if (id.empty()) return failed("the program file " + programPath + " cannot be examined");
    auto entries = readRecord();
    std::vector<std::pair<std::string, std::string>> kept;
    for (auto& e : entries)
        if (e.second != programPath) kept.push_back(e);
    if ((attributes & 0x20) == 0) kept.emplace_back(id, programPath);
    std::string record = firstRunRecordPath();
    makeDirectories(record);
    std::string temp = record + ".new";
    {
        errno = 0;
        std::ofstream out(temp, std::ios::trunc);
        for (auto& [seen, path] : kept) out << seen << '\t' << path << '\n';
        out.close();
        if (!out) {
            int error = errno ? errno : EIO;
            std::remove(temp.c_str());
            errno = error;
            return failed("the first-run record " + record + " cannot be written");
        }
    }
    if (std::rename(temp.c_str(), record.c_str()) != 0) {
        int error = errno;
        std::remove(temp.c_str());
        errno = error;
        return failed("the first-run record " + record + " cannot be written");
    }
    return attributes;
}
