#include "platform/linux/uucp_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "base/host_file.h"

namespace {
std::string lockDirectory = "/var/lock";
std::set<std::string> heldHere;  // lock files this process holds

// The largest process number the system hands out; a lock naming one
// above it was never written by a live process.
long pidMax() {
    std::FILE* f = std::fopen("/proc/sys/kernel/pid_max", "re");
    long max = 0;
    if (f) {
        if (std::fscanf(f, "%ld", &max) != 1) max = 0;
        std::fclose(f);
    }
    return max > 0 ? max : 4194304;  // the kernel's own limit, where /proc does not say
}

// A lock file holds a process number and perhaps a name or two; what lies
// beyond this is not read.
constexpr size_t LOCK_FILE_LIMIT = 128;
// The owner that a lock file that is no regular file (a FIFO, a directory,
// a link, a device) stands for: none that can be read, nor one to remove.
constexpr long NOT_A_LOCK = -2;

// The PID in a lock file: ten ASCII digits and a newline (HDB), or the
// older binary form of four bytes; 0 when the file says nothing usable:
// empty, not a number (blanks, then digits ended by a blank or the line
// end), or a number no process can have. -1 when there is none to read,
// and NOT_A_LOCK, with `trouble` said, for something else of that name.
// The lock directory is every user's to write, so a file there is never
// waited on, nor a link followed.
long lockOwner(const std::string& path, std::string* trouble = nullptr) {
    std::string text;
    HostFileTrouble why;
    if (!readHostFile(path, LOCK_FILE_LIMIT, LinkRule::REFUSE, text, why) && why.kind != HostFileTrouble::TOO_LARGE) {
        if (why.kind != HostFileTrouble::NOT_REGULAR && why.kind != HostFileTrouble::LINK) return -1;
        if (trouble)
            *trouble = "the lock file " + path + " is " +
                       fileTypeName(why.kind == HostFileTrouble::LINK ? S_IFLNK : why.type) + ", not a lock";
        return NOT_A_LOCK;
    }
    const char* buf = text.data();
    ssize_t n = static_cast<ssize_t>(text.size());
    if (n <= 0) return 0;
    long pid = 0;
    if (n == 4 && (buf[0] < ' ' || buf[1] < ' ' || buf[2] < ' ' || buf[3] < ' ')) {
        int binary;
        std::memcpy(&binary, buf, 4);
        pid = binary;
    } else {
        size_t i = 0, end = static_cast<size_t>(n);
        while (i < end && buf[i] == ' ') ++i;
        size_t digits = 0;
        for (; i < end && buf[i] >= '0' && buf[i] <= '9'; ++i, ++digits)
            if (digits < 12) pid = pid * 10 + (buf[i] - '0');
        // Some writers add their name and user after a blank ("  4321 minicom root").
        bool ended = i == end || buf[i] == ' ' || buf[i] == '\t' || buf[i] == '\n' || buf[i] == '\r';
        if (digits == 0 || digits > 10 || !ended) return 0;
    }
    return pid >= 1 && pid <= pidMax() ? pid : 0;
}

bool ownerAlive(const std::string& path, long pid) {
    if (pid <= 0) return false;                              // an empty or garbled lock: its writer died
    if (pid == ::getpid()) return heldHere.count(path) > 0;  // a PID reused from an earlier run
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
}  // namespace

void setUucpLockDirectory(const std::string& dir) { lockDirectory = dir; }
const std::string& uucpLockDirectory() { return lockDirectory; }

std::string uucpLockName(const std::string& device) {
    std::string name = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
    for (char& c : name)
        if (c == '/') c = '_';
    return "LCK.." + name;
}

long uucpLockHolder(const std::string& device, std::string& lockFile, std::string* trouble) {
    lockFile = lockDirectory + "/" + uucpLockName(device);
    long owner = lockOwner(lockFile, trouble);
    return ownerAlive(lockFile, owner) ? owner : 0;
}

UucpLock::Result UucpLock::held(const std::string& path, long owner) {
    holder_ = owner > 0 ? owner : 0;
    heldPath_ = path;
    return HELD;
}

UucpLock::Result UucpLock::acquire(const std::string& device) {
    release();
    holder_ = 0;
    heldPath_.clear();
    heldTrouble_.clear();
    std::string path = lockDirectory + "/" + uucpLockName(device);
    char content[16];
    std::snprintf(content, sizeof content, "%10d\n", static_cast<int>(::getpid()));
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Written whole under a new name of its own and linked into place,
        // so no other process ever sees a half-written lock. The name is
        // made afresh and exclusively: in a directory every user may write,
        // a name known in advance could be a link planted to a file of ours.
        std::string temporary = lockDirectory + "/LTMP.XXXXXX";
        int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
        if (fd < 0) return NO_LOCK_DIR;
        bool written = ::write(fd, content, 11) == 11;
        ::fchmod(fd, 0644);
        ::close(fd);
        if (!written) {
            ::unlink(temporary.c_str());
            return NO_LOCK_DIR;
        }
        int linked = ::link(temporary.c_str(), path.c_str());
        int linkError = errno;
        ::unlink(temporary.c_str());
        if (linked == 0) {
            path_ = path;
            heldHere.insert(path);
            return TAKEN;
        }
        if (linkError != EEXIST) return NO_LOCK_DIR;
        long owner = lockOwner(path, &heldTrouble_);
        // Something of the lock's name that is no lock is left where it is:
        // the port is not to be had until it is gone.
        if (owner == NOT_A_LOCK || ownerAlive(path, owner)) return held(path, owner);
        ::unlink(path.c_str());  // stale: its process is gone
    }
    // Another process put a lock back between our removal and our link.
    return held(path, lockOwner(path, &heldTrouble_));
}

void UucpLock::release() {
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    heldHere.erase(path_);
    path_.clear();
}
