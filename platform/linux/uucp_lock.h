// UUCP lock files (LCK..<device> in /var/lock, HDB format), the way the
// Linux modem tools mark a serial device as in use.
#pragma once

#include <string>

class UucpLock {
public:
    enum Result {
        TAKEN,       // the lock is ours
        HELD,        // another live process holds it
        NO_LOCK_DIR  // the lock directory cannot be written: go on without
    };
    UucpLock() = default;
    UucpLock(const UucpLock&) = delete;
    UucpLock& operator=(const UucpLock&) = delete;
    ~UucpLock() { release(); }

    // device: the device's canonical path, so that every name of it shares one lock.
    Result acquire(const std::string& device);
    void release();
    const std::string& path() const { return path_; }  // "" when no lock is held
    // After HELD: the process the lock file names (0 when it names none
    // that can be read), and the lock file.
    long holder() const { return holder_; }
    const std::string& heldPath() const { return heldPath_; }
    // After HELD: why what stands under the lock's name is no lock ("the
    // lock file ... is a FIFO, not a lock"); "" for a lock.
    const std::string& heldTrouble() const { return heldTrouble_; }

private:
    Result held(const std::string& path, long owner);

    std::string path_;
    long holder_ = 0;
    std::string heldPath_;
    std::string heldTrouble_;
};

// The live process whose lock file names the device (its canonical path),
// without taking the lock; 0 when there is none, or only a stale one.
// lockFile is set to the lock file's path either way; `trouble`, when
// given, says why something of the lock's name is no lock, if it is not.
long uucpLockHolder(const std::string& device, std::string& lockFile, std::string* trouble = nullptr);

// "LCK.." + the device path below /dev, with '/' as '_' (LCK..ttyUSB0, LCK..pts_3).
std::string uucpLockName(const std::string& device);
// Where lock files go; /var/lock unless a test points it elsewhere.
void setUucpLockDirectory(const std::string& dir);
const std::string& uucpLockDirectory();
