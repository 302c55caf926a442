#include "scenario/scratch_cleanup.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {
constexpr int ENDING[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGPIPE, SIGABRT, SIGUSR1,   SIGUSR2, SIGALRM,
                          SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM, SIGPWR,  SIGSYS,  SIGSTKFLT, SIGIO};
constexpr int DEEPEST = 16;  // the program makes no folders; a scenario's `file` a few

char scratch[4096];
volatile sig_atomic_t scratchSet = 0;

// The layout the kernel gives each entry.
struct DirectoryEntry {
    uint64_t inode;
    int64_t next;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Only calls a signal handler may make: the entries are read straight from
// the kernel, each removed, folders first emptied.
void removeTree(int parent, const char* name, int depth) {
    int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    // Entries removed while reading may hide others from the same pass.
    for (int pass = 0; pass < 4; ++pass) {
        bool removedAny = false;
        ::lseek(fd, 0, SEEK_SET);
        alignas(8) char buffer[4096];
        for (;;) {
            long n = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                const auto* e = reinterpret_cast<const DirectoryEntry*>(buffer + at);
                at += e->length;
                if (std::strcmp(e->name, ".") == 0 || std::strcmp(e->name, "..") == 0) continue;
                if (e->type == DT_DIR && depth < DEEPEST)
                    removeTree(fd, e->name, depth + 1);
                else
                    ::unlinkat(fd, e->name, 0);
                removedAny = true;
            }
        }
        if (!removedAny) break;
    }
    ::close(fd);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

void onSignal(int sig) {
    if (scratchSet) removeTree(AT_FDCWD, scratch, 0);
    // Then the signal's own way out, so that the exit status tells of it.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}
}  // namespace

void installScratchCleanup() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigfillset(&action.sa_mask);
    for (int sig : ENDING) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // ignored by whoever started the process: left so
        sigaction(sig, &action, nullptr);
    }
}

static sigset_t endingSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : ENDING) sigaddset(&ending, sig);
    return ending;
}

std::string makeScratchDirectory(const std::string& pattern) {
    sigset_t ending = endingSignals(), before;
    sigprocmask(SIG_BLOCK, &ending, &before);
    std::string path = pattern;
    if (!::mkdtemp(path.data())) path.clear();
    removeOnSignal(path);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return path;
}

void removeOnSignal(const std::string& dir) {
    scratchSet = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (dir.empty() || dir.size() >= sizeof scratch) return;
    std::memcpy(scratch, dir.c_str(), dir.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    scratchSet = 1;
}

void removeScratchDirectory(const std::string& dir) {
    sigset_t ending = endingSignals(), before;
    sigprocmask(SIG_BLOCK, &ending, &before);
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    removeOnSignal("");
    sigprocmask(SIG_SETMASK, &before, nullptr);
}
