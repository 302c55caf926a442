// Every file korvel opens, put in the place of a file by something that is
// none (a FIFO, a directory, a socket, a character device, a link that
// leads round in a loop) or by a file far larger than it can hold: each is
// refused with a clear message, or passed by as its reader passes a file it
// cannot use, and none is ever waited on. Each case runs in a process of
// its own whose alarm ends it should the open hang, so that a hang fails
// the case instead of the whole run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "base/host_file.h"
#include "base/runtime_error.h"
#include "line/line_script.h"
#include "line/realtime_line.h"
#include "platform/files.h"
#include "platform/history/history_database.h"
#include "platform/history/history_import.h"
#include "platform/linux/first_run.h"
#include "platform/linux/uucp_lock.h"
#include "platform/linux/words_log.h"
#include "platform/settings/korvel_conf.h"
#include "scenario/scenario.h"

namespace {
namespace fs = std::filesystem;

enum class Kind { FIFO, DIRECTORY, SOCKET, CHARACTER_DEVICE, LINK_LOOP, OVERSIZED };
const Kind KINDS[] = {Kind::FIFO,      Kind::DIRECTORY, Kind::SOCKET, Kind::CHARACTER_DEVICE,
                      Kind::LINK_LOOP, Kind::OVERSIZED};

const char* kindName(Kind k) {
    switch (k) {
    case Kind::FIFO: return "a FIFO";
    case Kind::DIRECTORY: return "a directory";
    case Kind::SOCKET: return "a socket";
    case Kind::CHARACTER_DEVICE: return "a character device";
    case Kind::LINK_LOOP: return "a link loop";
    case Kind::OVERSIZED: return "an oversized file";
    }
    return "";
}

// What the file's reader says of each kind, as the words after its own
// message; the loop's words are the system's.
std::string whyOf(Kind k, size_t bound) {
    switch (k) {
    case Kind::FIFO: return "it is a FIFO, not a regular file";
    case Kind::DIRECTORY: return "it is a directory";
    case Kind::SOCKET: return "it is a socket, not a regular file";
    case Kind::CHARACTER_DEVICE: return "it is a character device, not a regular file";
    case Kind::LINK_LOOP: return std::strerror(ELOOP);
    case Kind::OVERSIZED: return "it is larger than " + sizeText(bound);
    }
    return "";
}

std::map<std::string, std::string>& environment() {
    static std::map<std::string, std::string> values;
    return values;
}
const char* lookup(const char* name) {
    auto it = environment().find(name);
    return it == environment().end() ? nullptr : it->second.c_str();
}

std::string dosOpen(const std::string& dir, const std::string& name, dos::FileMode mode) {
    DosFiles files(dir, {}, [](time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm;
    });
    try {
        files.openFile(name, mode);
        return "opened";
    } catch (const RuntimeError& e) {
        return "error " + std::to_string(e.number);
    }
}

// One file korvel opens: where it lies in the scratch directory, the bound
// of its reader (0: it is only added to, so no size is too large), and
// what opening it gives, as text.
struct OpenedFile {
    const char* what;
    const char* name;
    size_t bound;
    std::function<std::string(const std::string& dir, const std::string& path)> open;
    std::function<std::string(Kind, const std::string& path)> expected;
};

std::string lockOutcome(const std::string& dir) {
    setUucpLockDirectory(dir);
    std::string lockFile, trouble;
    long holder = uucpLockHolder("/dev/ttyKORVEL9", lockFile, &trouble);
    UucpLock lock;
    UucpLock::Result taken = lock.acquire("/dev/ttyKORVEL9");
    std::string outcome = taken == UucpLock::TAKEN ? "taken" : taken == UucpLock::HELD ? "held" : "no lock directory";
    if (!lock.heldTrouble().empty()) outcome += ": " + lock.heldTrouble();
    if (lock.holder() > 0) outcome += " by " + std::to_string(lock.holder());
    return outcome + (trouble.empty() ? "" : "; " + trouble) + (holder > 0 ? "; holder " + std::to_string(holder) : "");
}

const std::vector<OpenedFile>& openedFiles() {
    static const std::vector<OpenedFile> files = {
        {"korvel.conf", "korvel.conf", 1u << 20,
         [](const std::string&, const std::string& path) {
             environment()["KORVEL_CONF"] = path;
             try {
                 loadKorvelConf(lookup);
                 return std::string("read");
             } catch (const ConfProblem& p) {
                 return p.message;
             }
         },
         [](Kind k, const std::string& path) {
             return "korvel: " + path + " (KORVEL_CONF): cannot be read: " + whyOf(k, 1u << 20);
         }},
        // The DOS file services: the configuration and the call log's
        // archive are read, the log is added to. Their readers bound what
        // they take themselves (the configuration's 66 lines, a line of
        // 64 KiB; an archive is copied a piece at a time), so no size is
        // too large for the services.
        {"TOLVERN.CFG", "TOLVERN.CFG", 0,
         [](const std::string& dir, const std::string&) { return dosOpen(dir, "tolvern.cfg", dos::FileMode::Input); },
         [](Kind, const std::string&) { return std::string("error 75"); }},
        {"the call log", "TOLVERN.LOG", 0,
         [](const std::string& dir, const std::string&) { return dosOpen(dir, "TOLVERN.LOG", dos::FileMode::Append); },
         [](Kind, const std::string&) { return std::string("error 75"); }},
        {"the call log's archive", "TOL0103.LOG", 0,
         [](const std::string& dir, const std::string&) { return dosOpen(dir, "TOL0103.LOG", dos::FileMode::Input); },
         [](Kind, const std::string&) { return std::string("error 75"); }},
        // The screening lists are read through the same services (their
        // reader bounds a list at 16 MiB itself, tests/screening/).
        {"the block list", "blocked.txt", 0,
         [](const std::string& dir, const std::string&) { return dosOpen(dir, "blocked.txt", dos::FileMode::Input); },
         [](Kind, const std::string&) { return std::string("error 75"); }},
        {"the words log", "words.log", 0,
         [](const std::string&, const std::string& path) {
             WordsLog log(path, [] { return std::string("2000-01-03 09:00:00.000"); });
             log.note("COM1 opened");
             return log.failureReport();
         },
         [](Kind k, const std::string& path) {
             return "korvel: the words log " + path + " could not be written: " + whyOf(k, 0) + "\n";
         }},
        // The lock directory is every user's: no link is followed there,
        // and a lock is read only as far as a process number and a name.
        {"the UUCP lock", "LCK..ttyKORVEL9", 128,
         [](const std::string& dir, const std::string&) { return lockOutcome(dir); },
         [](Kind k, const std::string& path) {
             if (k == Kind::OVERSIZED) {
                 std::string parent = std::to_string(::getppid());
                 return "held by " + parent + "; holder " + parent;
             }
             std::string type = k == Kind::LINK_LOOP ? "a symbolic link" : std::string(kindName(k));
             std::string trouble = "the lock file " + path + " is " + type + ", not a lock";
             return "held: " + trouble + "; " + trouble;
         }},
        {"the MQTT password file", "password", PASSWORD_FILE_LIMIT,
         [](const std::string&, const std::string& path) {
             std::string password, why;
             return readPasswordFile(path, password, why) ? "read" : why;
         },
         [](Kind k, const std::string&) { return whyOf(k, PASSWORD_FILE_LIMIT); }},
        {"the CA file", "ca.pem", CA_FILE_LIMIT,
         [](const std::string&, const std::string& path) {
             std::string why = fileForLibraryTrouble(path, CA_FILE_LIMIT);
             return why.empty() ? "usable" : why;
         },
         [](Kind k, const std::string&) { return whyOf(k, CA_FILE_LIMIT); }},
        {"a scenario file", "line.scn", 16u << 20,
         [](const std::string&, const std::string& path) {
             try {
                 loadScenario(path);
                 return std::string("read");
             } catch (const ScenarioError& e) {
                 return std::string(e.what());
             }
         },
         [](Kind k, const std::string&) {
             switch (k) {
             case Kind::DIRECTORY: return std::string("a directory, not a scenario file");
             case Kind::LINK_LOOP: return "cannot be read: " + whyOf(k, 0);
             case Kind::OVERSIZED: return std::string("larger than 16 MiB, too large for a scenario");
             default: return std::string("not a regular file, not a scenario file");
             }
         }},
        {"a sim: line's file", "sim.scn", 16u << 20,
         [](const std::string&, const std::string& path) {
             std::string problem;
             auto port = openSimLinePort(path, 1, problem);
             return port ? std::string("opened") : problem;
         },
         [](Kind k, const std::string& path) {
             std::string head = "korvel: KORVEL_COM1=sim:" + path + ": ";
             switch (k) {
             case Kind::DIRECTORY: return head + "a directory, not a scenario file";
             case Kind::LINK_LOOP: return head + "cannot be read: " + whyOf(k, 0);
             case Kind::OVERSIZED: return head + "larger than 16 MiB, too large for a scenario";
             default: return head + "not a regular file, not a scenario file";
             }
         }},
        // A sim: line's log that cannot be written is not kept.
        {"a sim: line's log", "line.log", 0,
         [](const std::string&, const std::string& path) {
             RealTimeLineClock clock;
             clock.logTo(path);
             return std::string(clock.transcript() ? "kept" : "not kept");
         },
         [](Kind, const std::string&) { return std::string("not kept"); }},
        // The call history's file is opened by SQLite by its name, once it
        // has been looked at; it may grow as large as it will.
        {"the call history", "calls.sqlite", 0,
         [](const std::string&, const std::string& path) {
             try {
                 HistoryDatabase db(path, HistoryDatabase::Mode::READ_WRITE);
                 return std::string("opened");
             } catch (const HistoryError& e) {
                 return e.message;
             }
         },
         [](Kind k, const std::string& path) { return path + ": cannot be opened: " + whyOf(k, 0); }},
        {"the call history, read by --calls", "calls.sqlite", 0,
         [](const std::string&, const std::string& path) {
             try {
                 HistoryDatabase db(path, HistoryDatabase::Mode::READ_ONLY);
                 return std::string("opened");
             } catch (const HistoryError& e) {
                 return e.message;
             }
         },
         [](Kind k, const std::string& path) { return path + ": cannot be opened: " + whyOf(k, 0); }},
        {"a call log --calls --import reads", "TOL0103.LOG", 64u << 20,
         [](const std::string& dir, const std::string& path) {
             HistoryDatabase db(dir + "/calls.sqlite", HistoryDatabase::Mode::READ_WRITE);
             ImportReport report = importCallLog(db, path);
             return report.problem.empty() ? std::to_string(report.added) + " added" : report.problem;
         },
         [](Kind k, const std::string&) { return whyOf(k, 64u << 20); }},
        // A first-run record that cannot be read is an empty one: the
        // program is taken as not seen.
        {"the first-run record", "korvel/seen-programs", 1u << 20,
         [](const std::string& dir, const std::string&) {
             ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
             std::ofstream(dir + "/program") << "a program\n";
             return programArchiveAttribute(dir + "/program") == 0x20 ? std::string("not seen") : "seen";
         },
         [](Kind, const std::string&) { return std::string("not seen"); }},
    };
    return files;
}

// Puts the kind at the path; false when the machine cannot make it.
bool make(Kind k, const std::string& path, size_t bound) {
    fs::create_directories(fs::path(path).parent_path());
    switch (k) {
    case Kind::FIFO: return ::mkfifo(path.c_str(), 0600) == 0;
    case Kind::DIRECTORY: return ::mkdir(path.c_str(), 0700) == 0;
    case Kind::SOCKET: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return false;
        std::strcpy(address.sun_path, path.c_str());
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        bool made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) ::close(fd);
        return made;
    }
    // The device of /dev/zero itself where the machine lets a node be
    // made; otherwise /dev/zero under the name, reached through a link.
    case Kind::CHARACTER_DEVICE: return ::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 5)) == 0;
    case Kind::LINK_LOOP: return ::symlink(fs::path(path).filename().c_str(), path.c_str()) == 0;
    case Kind::OVERSIZED: {
        // A lock's process number comes first: a live one, that of the
        // process that started the tests.
        std::ofstream out(path, std::ios::binary);
        if (bound == 128) out << std::string(10 - std::to_string(::getppid()).size(), ' ') << ::getppid() << "\n";
        out << std::string(bound + 1, ' ');
        return static_cast<bool>(out);
    }
    }
    return false;
}

// Runs `what` in a child process whose alarm ends it after ten seconds;
// its text, or "hung" when the alarm ended it.
std::string inOwnProcess(const std::function<std::string()>& what) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return "no pipe";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::alarm(10);
        std::string text = what();
        (void)!::write(pipeEnds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "hung" : "ended by signal " + std::to_string(WTERMSIG(status));
    return text;
}

TEST(OpenedFiles, NothingButARegularFileIsOpenedAndNoneIsWaitedOn) {
    char pattern[] = "/tmp/korvel-opened-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    int count = 0;
    for (const OpenedFile& file : openedFiles()) {
        for (Kind k : KINDS) {
            if (k == Kind::OVERSIZED && file.bound == 0) continue;
            SCOPED_TRACE(std::string(file.what) + " as " + kindName(k));
            const std::string dir = root + "/" + std::to_string(++count);
            fs::create_directories(dir);
            const std::string path = dir + "/" + file.name;
            std::string expected = file.expected(k, path);
            if (!make(k, path, file.bound)) {
                // A machine that makes no device node: /dev/zero through a link.
                ASSERT_EQ(k, Kind::CHARACTER_DEVICE) << std::strerror(errno);
                ASSERT_EQ(::symlink("/dev/zero", path.c_str()), 0);
                if (std::string(file.name).rfind("LCK..", 0) == 0) {
                    std::string trouble = "the lock file " + path + " is a symbolic link, not a lock";
                    expected = "held: " + trouble + "; " + trouble;
                }
            }
            EXPECT_EQ(inOwnProcess([&] { return file.open(dir, path); }), expected);
        }
    }
    fs::remove_all(root);
}

}  // namespace
