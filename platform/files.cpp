#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/host_file.h"
#include "base/runtime_error.h"

namespace {

// DOS names may use backslashes and a drive letter; the host wants neither.
std::string hostName(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c == '\\') c = '/';
    if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) s.erase(0, 2);
    return s;
}

std::vector<std::string> splitPath(const std::string& s) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : s) {
        if (c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

// The entry of dir that names `want`: itself when it exists, otherwise the
// first entry equal to it ignoring case, otherwise `want` unchanged.
std::string matchEntry(const std::string& dir, const std::string& want) {
    struct stat st;
    if (want == "." || want == ".." || ::lstat((dir + "/" + want).c_str(), &st) == 0) return want;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return want;
    std::string found = want;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, want.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

std::string directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

int computeAttributes(const std::string& path, const struct stat& st) {
    int attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= dos::ATTR_DIRECTORY;
    else if (!S_ISREG(st.st_mode))
        attributes |= dos::ATTR_SYSTEM;  // devices, sockets, pipes
    else
        attributes |= dos::ATTR_ARCHIVE;
    if (::access(path.c_str(), W_OK) != 0) attributes |= dos::ATTR_READ_ONLY;
    auto slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!base.empty() && base[0] == '.') attributes |= dos::ATTR_HIDDEN;
    return attributes;
}

}  // namespace

int errorFromErrno(int err, bool pathMissing) {
    switch (err) {
    case ENOENT: return pathMissing ? ERR_PATH_NOT_FOUND : ERR_FILE_NOT_FOUND;
    case ENOTDIR: return ERR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return ERR_PERMISSION_DENIED;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERR_DISK_FULL;
    case EIO: return ERR_DEVICE_IO;
    case EEXIST: return ERR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERR_TOO_MANY_FILES;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return ERR_BAD_FILE_NAME;
    case ENXIO:
    case ENODEV: return ERR_DEVICE_UNAVAILABLE;
    default: return ERR_PATH_FILE_ACCESS;
    }
}

uint16_t packDosDate(const std::tm& t) {
    int year = t.tm_year + 1900 - 1980;
    if (year < 0) year = 0;
    if (year > 127) year = 127;
    return static_cast<uint16_t>((year << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

uint16_t packDosTime(const std::tm& t) {
    return static_cast<uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

DosFiles::DosFiles(std::string baseDir, std::function<bool(time_t&)> stampTime,
                   std::function<std::tm(time_t)> brokenDown, bool rooted)
    : baseDir_(std::move(baseDir)),
      rooted_(rooted),
      stampTime_(std::move(stampTime)),
      brokenDown_(std::move(brokenDown)) {}

DosFiles::~DosFiles() {
    for (auto& [handle, f] : open_) ::close(f.fd);
}

namespace {
// The host path with the symbolic links on its way followed as far as it
// exists: a link in its last place is followed (a loop ends the walk), and
// the deepest directory of it that exists is made canonical.
std::string followedPath(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::vector<char> target(PATH_MAX + 1);
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) break;
        std::string to(target.data(), static_cast<size_t>(n));
        auto slash = path.find_last_of('/');
        path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    std::string head = path, tail;
    for (;;) {
        if (char* real = ::realpath(head.c_str(), nullptr)) {
            std::string full = real + tail;
            std::free(real);
            return full;
        }
        auto slash = head.find_last_of('/');
        if (slash == std::string::npos || slash == 0) return path;
        tail = head.substr(slash) + tail;
        head = head.substr(0, slash);
    }
}
}  // namespace

bool DosFiles::beneathRoot(const std::string& path) const {
    char* real = ::realpath(baseDir_.c_str(), nullptr);
    if (!real) return false;
    std::string root = real;
    std::free(real);
    std::string followed = followedPath(path);
    return followed == root || followed.compare(0, root.size() + 1, root == "/" ? "/" : root + "/") == 0;
}

bool DosFiles::hostPath(const std::string& name, std::string& path) const {
    std::string s = hostName(name);
    std::vector<std::string> parts = splitPath(s);
    bool absolute = !s.empty() && s[0] == '/';
    if (rooted_) {
        std::vector<std::string> kept;
        for (const auto& part : parts) {
            if (part == "..") {
                if (kept.empty()) return false;
                kept.pop_back();
            } else if (part != ".") {
                kept.push_back(part);
            }
        }
        parts = kept;
        absolute = false;  // the root and the current directory are both the base
    }
    path = absolute ? "" : baseDir_;
    for (const auto& part : parts) {
        std::string dir = path.empty() ? (absolute ? "/" : ".") : path;
        path = (path.empty() && !absolute ? "" : path + "/") + matchEntry(dir, part);
    }
    // On a rooted disk no link leads out of it either, whether it stands
    // for a directory on the way or for the file itself.
    return !rooted_ || beneathRoot(path);
}

std::string DosFiles::resolve(const std::string& name) const {
    std::string path;
    if (!hostPath(name, path)) raiseError(ERR_PATH_NOT_FOUND);
    return path;
}

bool DosFiles::findFirst(const std::string& name, int attributeMask, dos::FindData& found) {
    std::string path;
    if (hostName(name).empty() || !hostPath(name, path)) return false;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    int attributes = computeAttributes(path, st);
    int special = attributes & (dos::ATTR_HIDDEN | dos::ATTR_SYSTEM | dos::ATTR_DIRECTORY);
    if ((special & ~attributeMask) != 0) return false;
    std::tm t = brokenDown_(st.st_mtime);
    auto slash = path.find_last_of('/');
    found.name = slash == std::string::npos ? path : path.substr(slash + 1);
    found.attributes = attributes;
    found.date = packDosDate(t);
    found.time = packDosTime(t);
    found.size = static_cast<uint32_t>(st.st_size);
    return true;
}

int DosFiles::openFile(const std::string& name, dos::FileMode mode) {
    if (hostName(name).empty()) raiseError(ERR_BAD_FILE_NAME);
    transientFailure();
    injectedFailure(FileStep::OPEN);
    std::string path = resolve(name);
    int flags = 0;
    switch (mode) {
    case dos::FileMode::Input: flags = O_RDONLY; break;
    case dos::FileMode::Output: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case dos::FileMode::Append: flags = O_WRONLY | O_CREAT | O_APPEND; break;
    case dos::FileMode::Binary: flags = O_RDWR | O_CREAT; break;
    }
    // Only a regular file is opened, and none is waited on: a FIFO or a
    // device under the name would block the open, or feed it for ever.
    HostFileTrouble trouble;
    int fd = openHostFile(path, flags, LinkRule::FOLLOW, trouble, 0644);
    if (fd < 0 && mode == dos::FileMode::Binary && trouble.kind == HostFileTrouble::SYSTEM && trouble.error == EACCES)
        fd = openHostFile(path, O_RDONLY, LinkRule::FOLLOW, trouble);
    if (fd < 0) {
        if (trouble.kind != HostFileTrouble::SYSTEM) raiseError(ERR_PATH_FILE_ACCESS);
        int err = trouble.error;
        bool pathMissing = false;
        if (err == ENOENT) {
            auto slash = path.find_last_of('/');
            struct stat st;
            pathMissing = slash != std::string::npos && slash > 0 && ::stat(path.substr(0, slash).c_str(), &st) != 0;
        }
        raiseError(errorFromErrno(err, pathMissing));
    }
    int handle = nextHandle_++;
    open_[handle] = OpenFile{fd, path, mode != dos::FileMode::Input && mode != dos::FileMode::Binary,
                             mode == dos::FileMode::Append};
    return handle;
}

int DosFiles::createUnique(const std::string& beside, std::string& created) {
    if (hostName(beside).empty()) raiseError(ERR_BAD_FILE_NAME);
    transientFailure();
    injectedFailure(FileStep::OPEN);
    std::string directory = directoryOf(resolve(beside));
    // The new name keeps the DOS name's directory part as it was given.
    size_t cut = beside.find_last_of("/\\");
    if (cut == std::string::npos && beside.size() >= 2 && beside[1] == ':') cut = 1;
    std::string prefix = cut == std::string::npos ? "" : beside.substr(0, cut + 1);
    std::string base = beside.substr(prefix.size());
    // A name taken meanwhile, by chance or on purpose, only costs another try.
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint32_t random = 0;
        if (::getrandom(&random, sizeof random, 0) != sizeof random)
            random = static_cast<uint32_t>(::getpid()) * 2654435761u + static_cast<uint32_t>(attempt) +
                     static_cast<uint32_t>(nextHandle_);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08X", random);
        std::string name = base + "." + digits + ".$$$";
        std::string path = directory + "/" + name;
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        // The file is new, so a name not found is its directory's.
        if (fd < 0) raiseError(errorFromErrno(errno, true));
        int handle = nextHandle_++;
        open_[handle] = OpenFile{fd, path, true, false};
        created = prefix + name;
        return handle;
    }
    raiseError(ERR_FILE_EXISTS);
}

void DosFiles::transientFailure() {
    if (failNext_ > 0) {
        --failNext_;
        raiseError(failNextError_);
    }
}

void DosFiles::injectedFailure(FileStep step) {
    auto it = stepFailures_.find(step);
    if (it == stepFailures_.end() || it->second.countdown <= 0) return;
    if (--it->second.countdown == 0) raiseError(it->second.error);
}

size_t DosFiles::readFile(int handle, char* buffer, size_t count) {
    auto it = open_.find(handle);
    if (it == open_.end()) raiseError(ERR_BAD_FILE_NUMBER);
    transientFailure();
    injectedFailure(FileStep::READ);
    for (;;) {
        ssize_t n = ::read(it->second.fd, buffer, count);
        if (n >= 0) return static_cast<size_t>(n);
        if (errno != EINTR) raiseError(errorFromErrno(errno));
    }
}

void DosFiles::writeFile(int handle, const std::string& bytes) {
    auto it = open_.find(handle);
    if (it == open_.end()) raiseError(ERR_BAD_FILE_NUMBER);
    transientFailure();
    injectedFailure(FileStep::WRITE);
    OpenFile& f = it->second;
    f.written = true;
    size_t allowed = bytes.size();
    int error = 0;
    if (failAfter_ >= 0 && static_cast<long>(bytes.size()) > failAfter_) {
        allowed = static_cast<size_t>(failAfter_);
        error = failError_;
    }
    struct stat st;
    off_t sizeBefore = ::fstat(f.fd, &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
    off_t positionBefore = ::lseek(f.fd, 0, SEEK_CUR);
    size_t done = 0;
    while (done < allowed) {
        ssize_t n = ::write(f.fd, bytes.data() + done, allowed - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errorFromErrno(errno);
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (failAfter_ >= 0) failAfter_ -= static_cast<long>(done);
    if (!error) return;
    if (done > 0 && sizeBefore >= 0 && (f.append || positionBefore >= sizeBefore)) {
        if (::ftruncate(f.fd, sizeBefore) == 0 && !f.append) ::lseek(f.fd, positionBefore, SEEK_SET);
    }
    raiseError(error);
}

void DosFiles::commit(int handle) {
    auto it = open_.find(handle);
    if (it == open_.end()) raiseError(ERR_BAD_FILE_NUMBER);
    transientFailure();
    injectedFailure(FileStep::COMMIT);
    if (flushes_ && ::fsync(it->second.fd) != 0 && errno != EINVAL && errno != EROFS) raiseError(errorFromErrno(errno));
}

void DosFiles::stamp(const OpenFile& f) {
    time_t when;
    if (!f.written || !stampTime_ || !stampTime_(when)) return;
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ::futimens(f.fd, times);
}

void DosFiles::closeFile(int handle) {
    auto it = open_.find(handle);
    if (it == open_.end()) return;
    injectedFailure(FileStep::CLOSE);
    stamp(it->second);
    int rc = ::close(it->second.fd);
    open_.erase(it);
    if (rc != 0 && errno != EINTR) raiseError(errorFromErrno(errno));
}

void DosFiles::closeAll() {
    for (auto& [handle, f] : open_) {
        stamp(f);
        ::close(f.fd);
    }
    open_.clear();
}

void DosFiles::dateTime(int handle, uint16_t& date, uint16_t& time) {
    auto it = open_.find(handle);
    if (it == open_.end()) raiseError(ERR_BAD_FILE_NUMBER);
    struct stat st;
    if (::fstat(it->second.fd, &st) != 0) raiseError(errorFromErrno(errno));
    std::tm t = brokenDown_(st.st_mtime);
    date = packDosDate(t);
    time = packDosTime(t);
}

void DosFiles::rename(const std::string& from, const std::string& to, bool replacing) {
    if (hostName(from).empty() || hostName(to).empty()) raiseError(ERR_BAD_FILE_NAME);
    std::string src = resolve(from), dst = resolve(to);
    struct stat st;
    if (::stat(src.c_str(), &st) != 0) raiseError(errorFromErrno(errno));
    if (replacing) {
        replace(src, dst);
        return;
    }
    if (::lstat(dst.c_str(), &st) == 0) raiseError(ERR_FILE_EXISTS);
    injectedFailure(FileStep::RENAME);
    if (::rename(src.c_str(), dst.c_str()) != 0) raiseError(errorFromErrno(errno));
}

void DosFiles::replace(const std::string& src, const std::string& dst) {
    struct stat old;
    bool hadOld = ::stat(dst.c_str(), &old) == 0;
    if (hadOld) {
        // Only a regular file is replaced: a device node, a pipe or a socket
        // under the name stays what it is, and so does a directory.
        if (!S_ISREG(old.st_mode)) raiseError(ERR_PATH_FILE_ACCESS);
        // A write-protected file is not replaced behind its protection.
        if ((old.st_mode & 0222) == 0 || ::access(dst.c_str(), W_OK) != 0) raiseError(ERR_PERMISSION_DENIED);
        // Only root may give a file away; its owner may still keep the group.
        if (::chown(src.c_str(), old.st_uid, old.st_gid) != 0) {
            int groupOnly = ::chown(src.c_str(), static_cast<uid_t>(-1), old.st_gid);
            (void)groupOnly;  // a group the user is not in is not theirs to give
        }
        if (::chmod(src.c_str(), old.st_mode & 07777) != 0) raiseError(errorFromErrno(errno));
    }
    injectedFailure(FileStep::RENAME);
    // Exchanging the two keeps the old content under the temporary name
    // until the new entry is on the disk, so a failure can still go back.
    bool exchanged = hadOld && ::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_EXCHANGE) == 0;
    if (!exchanged) {
        if (hadOld && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) raiseError(errorFromErrno(errno));
        if (::rename(src.c_str(), dst.c_str()) != 0) raiseError(errorFromErrno(errno));
    }
    try {
        flushDirectory(dst);
    } catch (const RuntimeError&) {
        bool restored = exchanged ? ::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_EXCHANGE) == 0
                                  : !hadOld && ::rename(dst.c_str(), src.c_str()) == 0;
        // Where nothing could be put back, the new content stays in place:
        // complete, only not yet known to be durable.
        if (restored) throw;
    }
    if (exchanged) ::unlink(src.c_str());
}

void DosFiles::flushDirectory(const std::string& path) {
    injectedFailure(FileStep::DIRECTORY_FLUSH);
    if (!flushes_) return;
    int dfd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return;
    int rc = ::fsync(dfd);
    int err = errno;
    ::close(dfd);
    if (rc != 0 && err != EINVAL && err != EROFS) raiseError(errorFromErrno(err));
}

void DosFiles::remove(const std::string& name) {
    if (hostName(name).empty()) raiseError(ERR_BAD_FILE_NAME);
    std::string path = resolve(name);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) raiseError(ERR_PATH_FILE_ACCESS);
    if (::unlink(path.c_str()) != 0) raiseError(errorFromErrno(errno));
}

int DosFiles::attributes(const std::string& name) {
    std::string path;
    if (hostName(name).empty() || !hostPath(name, path)) return -1;
    struct stat st;
    // Links that lead round in a loop stand for something, though no file.
    if (::stat(path.c_str(), &st) != 0) return errno == ELOOP ? dos::ATTR_SYSTEM : -1;
    return computeAttributes(path, st);
}

std::string DosFiles::trueName(const std::string& name) const {
    // A link that leads out of a rooted disk names no file of the disk: a
    // path not found, as at every other use of the name.
    std::string path;
    if (!hostPath(name, path)) raiseError(ERR_PATH_NOT_FOUND);
    // A link may lead to another link; a loop ends like the system's own walk.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) break;
        std::string to(target.data(), static_cast<size_t>(n));
        auto slash = path.find_last_of('/');
        path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    // The directory exists even where the file does not yet.
    auto slash = path.find_last_of('/');
    std::string dir = directoryOf(path);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base == "." || base == ".." || base.empty()) {
        dir = path;
        base.clear();
    }
    char* real = ::realpath(dir.c_str(), nullptr);
    if (!real) return path;
    std::string full = real;
    std::free(real);
    if (!base.empty()) full = (full == "/" ? "" : full) + "/" + base;
    return rooted_ ? nameOnRootedDisk(full) : full;
}

bool DosFiles::sameFile(const std::string& a, const std::string& b) const {
    std::string pa, pb;
    if (hostName(a).empty() || hostName(b).empty() || !hostPath(a, pa) || !hostPath(b, pb)) return false;
    struct stat sa, sb;
    if (::stat(pa.c_str(), &sa) != 0 || ::stat(pb.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool DosFiles::identity(const std::string& name, dos::FileIdentity& found) const {
    if (hostName(name).empty()) raiseError(ERR_BAD_FILE_NAME);
    std::string path = resolve(name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        raiseError(errorFromErrno(errno));
    }
    found.attributes = computeAttributes(path, st);
    found.size = static_cast<uint64_t>(st.st_size);
    found.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    found.device = static_cast<uint64_t>(st.st_dev);
    found.inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

// A rooted disk's names are absolute from its root. A host path outside
// the root stays as it is, and so names no file of the disk.
std::string DosFiles::nameOnRootedDisk(const std::string& hostPath) const {
    char* real = ::realpath(baseDir_.c_str(), nullptr);
    if (!real) return hostPath;
    std::string root = real;
    std::free(real);
    if (hostPath == root) return "/";
    if (hostPath.compare(0, root.size() + 1, root + "/") == 0) return hostPath.substr(root.size());
    return hostPath;
}

void DosFiles::failNextOperations(int count, int errorNumber) {
    failNext_ = count;
    failNextError_ = errorNumber;
}

void DosFiles::failStep(FileStep step, int nth, int errorNumber) { stepFailures_[step] = {nth, errorNumber}; }

void DosFiles::failWritesAfter(long bytes, int errorNumber) {
    failAfter_ = bytes;
    failError_ = errorNumber;
}
