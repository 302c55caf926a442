/*
 * Starts a program without a shell, gathers its standard output and standard error through two
 * pipes, and reaps it before returning. runCommand blocks its caller: it spawns the child in a
 * process group of its own and polls both pipes until they end, the deadline passes or a bound is
 * exceeded; in the last two cases it kills the group. A failure to start comes back as text in the
 * result. The two path functions at the end work from this process's own file, so that a program
 * beside it is found without a search path.
 */
#include "platform/web/web_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <map>

extern char** environ;

namespace {
// The monotonic clock, so that setting the system's time neither shortens nor stretches a
// deadline.
double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The environment with the given variables put over it.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& over) {
    // One entry per name, in the order the names were first seen: A=1 and B=2 with A=3 put over
    // them give A=3, B=2. An entry without an equals sign is its own name, since substr then takes
    // the whole of it.
    std::map<std::string, std::string> byName;
    std::vector<std::string> order;
    auto put = [&](const std::string& entry) {
        std::string name = entry.substr(0, entry.find('='));
        if (!byName.count(name)) order.push_back(name);
        byName[name] = entry;
    };
    // environ itself may be null, for instance after clearenv.
    for (char** e = environ; e && *e; ++e) put(*e);
    for (const std::string& entry : over) put(entry);
    std::vector<std::string> out;
    out.reserve(order.size());
    for (const std::string& name : order) out.push_back(byName[name]);
    return out;
}
}  // namespace

CommandResult runCommand(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, const CommandLimits& limits) {
    CommandResult result;
    int out[2], err[2];
    // Close-on-exec keeps these descriptors out of programs started meanwhile by other threads; a
    // write end held there would keep the pipe from ending. The copies dup2 makes at 1 and 2 do
    // not have the flag and so reach the child.
    if (pipe2(out, O_CLOEXEC) != 0) {
        result.output = std::strerror(errno);
        return result;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        result.output = std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // Its own process group, so that a time-out ends whatever it started too;
    // and the signals as a new program expects them, none blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A signal mask survives exec, and a caller on one of the web server's threads has every
    // signal blocked, so the child's mask is set outright.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // argv and envp point into the strings of args and env, so neither vector may change until
    // posix_spawn has returned.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = mergedEnvironment(environment);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns the error number itself instead of setting errno, and does not search
    // PATH.
    int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent's write ends must go before reading starts, or the pipes would never report their
    // end.
    close(out[1]);
    close(err[1]);
    if (spawned != 0) {
        close(out[0]);
        close(err[0]);
        result.output = program + ": " + std::strerror(spawned);
        return result;
    }
    result.started = true;

    const double deadline = monotonicSeconds() + limits.seconds;
    // Both pipes are polled together: a child blocked on a full standard error would never finish
    // the standard output being waited for.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&result.output, &result.errors};
    int open = 2;
    while (open > 0) {
        double left = deadline - monotonicSeconds();
        if (left <= 0) {
            result.timedOut = true;
            break;
        }
        // One millisecond is added because the cast rounds down: 0.4 ms left would otherwise be a
        // wait of 0 and a busy loop.
        int ready = poll(fds, 2, static_cast<int>(left * 1000) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[16384];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fds[i].fd);
                // poll ignores a negative descriptor, so a pipe that has ended drops out while the
                // other is still read.
                fds[i].fd = -1;
                --open;
                continue;
            }
            std::string& text = *into[i];
            // The bound holds for each stream by itself. With a bound of 10 and 8 bytes held, a
            // read of 5 leaves room for 2: two are kept and cut is set. Output of exactly 10 bytes
            // is not cut.
            size_t room = limits.outputBytes > text.size() ? limits.outputBytes - text.size() : 0;
            if (static_cast<size_t>(n) > room) result.cut = true;
            text.append(buffer, std::min(room, static_cast<size_t>(n)));
        }
        if (result.cut) break;
    }
    for (pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    // A negative pid means the group, whose number is the child's pid because of setpgroup 0. This
    // comes before waitpid, while the unreaped child still holds that number.
    if (result.timedOut || result.cut) kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

std::string ownProgram() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    return std::string(path, static_cast<size_t>(n));
}

std::string programBeside(const std::string& name) {
    std::string own = ownProgram();
    size_t slash = own.rfind('/');
    // With /usr/bin/korvel as the own file, korvel-sim becomes /usr/bin/korvel-sim; when the own
    // path is unknown the bare name is returned.
    if (slash == std::string::npos) return name;
    return own.substr(0, slash + 1) + name;
}
