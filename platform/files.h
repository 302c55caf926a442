// DOS file services over a directory of the host file system. Both backends
// use it; they differ only in how file dates map to the clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>

#include "platform/dos.h"

// The steps of the file services, for failure injection in tests.
enum class FileStep { OPEN, READ, WRITE, COMMIT, CLOSE, RENAME, DIRECTORY_FLUSH };

class DosFiles {
public:
    // baseDir: the program's current directory. stampTime: when set, every
    // file written gets this last-write time on close (the simulated clock).
    // brokenDown: how a file time becomes local date and time fields.
    // rooted: baseDir is the root of the disk as well, so that no name
    // reaches a file outside it (a simulated machine's disk); a name that
    // climbs above it, or that a symbolic link inside leads out of it, is
    // a path not found.
    DosFiles(std::string baseDir, std::function<bool(time_t&)> stampTime, std::function<std::tm(time_t)> brokenDown,
             bool rooted = false);
    ~DosFiles();

    bool findFirst(const std::string& name, int attributeMask, dos::FindData& found);
    int openFile(const std::string& name, dos::FileMode mode);
    // A new file for output beside `beside`, created exclusively under a
    // name of random digits that no other file has; its DOS name goes to
    // `created`.
    int createUnique(const std::string& beside, std::string& created);
    size_t readFile(int handle, char* buffer, size_t count);
    // A write at the end of a file that fails (a full disk) takes back the
    // bytes it wrote, so no torn line is left for the next write to join.
    void writeFile(int handle, const std::string& bytes);
    void commit(int handle);
    void closeFile(int handle);
    void closeAll();
    void dateTime(int handle, uint16_t& date, uint16_t& time);
    // With replace, `to` may exist and is replaced in one step: the new file
    // keeps the old one's permissions (and owner, where allowed), and when
    // the step cannot be made durable the old file is put back. A read-only
    // `to` is refused (70), and so is one that is not a regular file (75): a
    // device node, pipe, socket or directory is never replaced. `to` is
    // replaced as named, so a caller that means a link's target passes its
    // true name.
    void rename(const std::string& from, const std::string& to, bool replacing);
    void remove(const std::string& name);
    int attributes(const std::string& name);  // -1 on error
    // The absolute host path of the file the name stands for, symbolic links
    // followed; on a rooted disk, the absolute name from its root, and a
    // path not found (76) for a name that leaves it.
    std::string trueName(const std::string& name) const;
    // Whether both names lead to one existing file (its device and inode).
    bool sameFile(const std::string& a, const std::string& b) const;
    // dos::fileIdentity: false when nothing is there by that name; raises
    // for any other failure (a name leaving a rooted disk, a link loop).
    bool identity(const std::string& name, dos::FileIdentity& found) const;

    // The host path a DOS name resolves to: an exact match first, otherwise
    // a directory entry that matches ignoring case, otherwise the name as given.
    // Raises path not found for a name that leaves a rooted disk.
    std::string resolve(const std::string& name) const;
    const std::string& baseDir() const { return baseDir_; }

    // Whether a commit and a replace go to the disk now. A simulated
    // machine's files need not outlive the host, so its commits and
    // directory flushes do everything but the flush itself.
    void setFlushes(bool flush) { flushes_ = flush; }

    // Test hook: after this many more bytes are written, every write fails
    // with the error number (a full disk, say). A negative count disarms it.
    void failWritesAfter(long bytes, int errorNumber);
    // Test hook: the next `count` opens, reads, writes or commits fail with the
    // error number before they do anything (a device error that passes).
    void failNextOperations(int count, int errorNumber);
    // Test hook: the nth next step of that kind (1: the very next one) fails
    // with the error number before it does anything; 0 disarms it.
    void failStep(FileStep step, int nth, int errorNumber);

private:
    struct OpenFile {
        int fd;
        std::string path;
        bool written;
        bool append;
    };
    void stamp(const OpenFile& f);
    void replace(const std::string& src, const std::string& dst);
    void flushDirectory(const std::string& path);
    void injectedFailure(FileStep step);
    // False for a name that leaves a rooted disk: by climbing above its
    // root or through a symbolic link that leads out.
    bool hostPath(const std::string& name, std::string& path) const;
    bool beneathRoot(const std::string& path) const;
    std::string nameOnRootedDisk(const std::string& hostPath) const;
    std::string baseDir_;
    bool rooted_;
    bool flushes_ = true;
    std::function<bool(time_t&)> stampTime_;
    std::function<std::tm(time_t)> brokenDown_;
    std::map<int, OpenFile> open_;
    int nextHandle_ = 2;  // handle 1 is kept for the COM channel, so no file takes it
    void transientFailure();
    long failAfter_ = -1;
    int failError_ = 0;
    int failNext_ = 0;
    int failNextError_ = 0;
    struct StepFailure {
        int countdown = 0;
        int error = 0;
    };
    std::map<FileStep, StepFailure> stepFailures_;
};

// Packs a broken-down time into DOS date and time words.
uint16_t packDosDate(const std::tm& t);
uint16_t packDosTime(const std::tm& t);
// Maps errno of a failed host call to the DOS run-time error number.
int errorFromErrno(int err, bool pathMissing = false);
