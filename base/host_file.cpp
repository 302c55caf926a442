#include "base/host_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
HostFileTrouble systemTrouble(int error) {
    HostFileTrouble t;
    t.kind = HostFileTrouble::SYSTEM;
    t.error = error;
    return t;
}

HostFileTrouble typeTrouble(mode_t mode) {
    HostFileTrouble t;
    t.kind = S_ISLNK(mode) ? HostFileTrouble::LINK : HostFileTrouble::NOT_REGULAR;
    t.type = mode & S_IFMT;
    return t;
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string userText(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    std::string number = "uid " + std::to_string(uid);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return "user " + std::string(found->pw_name) + " (" + number + ")";
    return number;
}

std::string writersText(mode_t mode) {
    bool group = (mode & S_IWGRP) != 0, others = (mode & S_IWOTH) != 0;
    return group && others ? "its group and others" : group ? "its group" : "others";
}

// The owner and the write bits of a file or directory that korvel trusts.
std::string ownerAndWriters(const struct stat& st, const std::string& what, const std::string& shown,
                            bool stickyPasses) {
    uid_t me = ::geteuid();
    if (st.st_uid != me && st.st_uid != 0) return what + " belongs to " + userText(st.st_uid) + ", not to you or root";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(stickyPasses && (st.st_mode & S_ISVTX) != 0))
        return what + " is writable by " + writersText(st.st_mode) + " (mode " + modeText(st.st_mode) +
               "): chmod go-w " + shown;
    return "";
}
}  // namespace

std::string fileTypeName(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFIFO: return "a FIFO";
    case S_IFDIR: return "a directory";
    case S_IFSOCK: return "a socket";
    case S_IFCHR: return "a character device";
    case S_IFBLK: return "a block device";
    case S_IFLNK: return "a symbolic link";
    case S_IFREG: return "a regular file";
    default: return "not a regular file";
    }
}

std::string sizeText(size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

std::string HostFileTrouble::text() const {
    switch (kind) {
    case NONE: return "";
    case NOT_REGULAR:
        if (type == S_IFDIR) return "it is a directory";
        return "it is " + fileTypeName(type) + ", not a regular file";
    case LINK: return "it is a symbolic link, where none may stand";
    case TOO_LARGE: return "it is larger than " + sizeText(limit);
    case SYSTEM: return std::strerror(error);
    }
    return "";
}

int openHostFile(const std::string& path, int flags, LinkRule links, HostFileTrouble& trouble, mode_t mode,
                 struct stat* opened) {
    trouble = {};
    const bool follow = links == LinkRule::FOLLOW;
    struct stat st {};
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0) {
        if (!S_ISREG(st.st_mode)) {
            trouble = typeTrouble(st.st_mode);
            return -1;
        }
    } else if (errno != ENOENT || (flags & O_CREAT) == 0) {
        trouble = systemTrouble(errno);
        return -1;
    }
    int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW), mode);
    if (fd < 0) {
        int error = errno;
        // A link put in its place meanwhile, where none may stand.
        if (!follow && error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            trouble = typeTrouble(st.st_mode);
        else
            trouble = systemTrouble(error);
        return -1;
    }
    // Looked at again: what was opened may not be what was looked at.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        trouble = S_ISREG(st.st_mode) ? systemTrouble(errno) : typeTrouble(st.st_mode);
        ::close(fd);
        return -1;
    }
    int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        trouble = systemTrouble(errno);
        ::close(fd);
        return -1;
    }
    if (opened) *opened = st;
    return fd;
}

bool readHostFile(const std::string& path, size_t limit, LinkRule links, std::string& text, HostFileTrouble& trouble,
                  struct stat* opened) {
    text.clear();
    int fd = openHostFile(path, O_RDONLY, links, trouble, 0, opened);
    if (fd < 0) return false;
    // One byte past the bound tells a file that is larger, whatever its
    // size said when it was opened.
    char buffer[65536];
    while (text.size() <= limit) {
        size_t want = std::min(sizeof buffer, limit + 1 - text.size());
        ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            trouble = systemTrouble(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (text.size() > limit) {
        text.resize(limit);
        trouble.kind = HostFileTrouble::TOO_LARGE;
        trouble.limit = limit;
        return false;
    }
    return true;
}

bool readPasswordFile(const std::string& path, std::string& password, std::string& why) {
    password.clear();
    why.clear();
    std::string text;
    HostFileTrouble trouble;
    if (!readHostFile(path, PASSWORD_FILE_LIMIT, LinkRule::FOLLOW, text, trouble)) {
        why = trouble.text();
        return false;
    }
    password = text.substr(0, text.find('\n'));
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return true;
}

std::string fileForLibraryTrouble(const std::string& path, size_t limit) {
    HostFileTrouble trouble;
    struct stat st {};
    int fd = openHostFile(path, O_RDONLY, LinkRule::FOLLOW, trouble, 0, &st);
    if (fd < 0) return trouble.text();
    ::close(fd);
    if (st.st_size >= 0 && static_cast<unsigned long long>(st.st_size) > limit) {
        trouble.kind = HostFileTrouble::TOO_LARGE;
        trouble.limit = limit;
        return trouble.text();
    }
    return "";
}

std::string untrustedBecause(const struct stat& st, const std::string& shown) {
    return ownerAndWriters(st, "it", shown, false);
}

std::string untrustedPathBecause(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string full = real;
    std::free(real);
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0) return "";
    if (std::string why = untrustedBecause(st, path); !why.empty()) return why;
    std::string directory = full.substr(0, full.find_last_of('/'));
    if (directory.empty()) directory = "/";
    if (::stat(directory.c_str(), &st) != 0) return "";
    return ownerAndWriters(st, "its directory " + directory, directory, true);
}
