#include "platform/linux/call_command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/settings/korvel_conf.h"

extern char** environ;

namespace {

// The program's environment with the call's variables put in (in place of
// any of the same name it had).
std::vector<std::string> childEnvironment(const dos::CallVariables& variables) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& v : variables) replaced = replaced || entry.compare(0, v.first.size() + 1, v.first + "=") == 0;
        if (!replaced) env.push_back(std::move(entry));
    }
    for (const auto& [name, value] : variables) env.push_back(name + "=" + value);
    return env;
}

// Starts the command detached from the program; 0 or the system's error number.
int spawnDetached(const std::string& command, const dos::CallVariables& variables, pid_t& pid) {
    std::vector<std::string> env = childEnvironment(variables);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string argv0 = command;
    char* argv[] = {argv0.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // Whatever a library opened without close-on-exec stays with the program.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    int error = posix_spawnp(&pid, command.c_str(), &actions, &attr, argv, envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

}  // namespace

CallCommand::CallCommand(std::string command, std::string setBy)
    : command_(std::move(command)), setBy_(std::move(setBy)) {}

void CallCommand::run(const dos::CallVariables& variables) {
    reap();
    if (command_.empty()) return;
    pid_t pid = 0;
    if (int error = spawnDetached(command_, variables, pid)) {
        ++failures_;
        lastError_ = error;
        return;
    }
    running_.push_back(pid);
}

void CallCommand::reap() {
    // Only the commands started here are collected, each by its own id, so
    // that no other child of the program is taken from whoever waits for it.
    for (size_t i = 0; i < running_.size();) {
        pid_t done = ::waitpid(running_[i], nullptr, WNOHANG);
        if (done == running_[i] || (done < 0 && errno == ECHILD)) {
            running_[i] = running_.back();
            running_.pop_back();
        } else {
            ++i;
        }
    }
}

std::string CallCommand::failureReport() const {
    if (failures_ == 0) return "";
    return "korvel: the call command " + command_ + " (" + setBy_ + ") could not be started" +
           (failures_ > 1 ? " for " + std::to_string(failures_) + " calls" : "") + ": " + std::strerror(lastError_) +
           "\n";
}

std::string configuredCallCommand() { return korvelConf().callCommand; }

std::string callCommandSetBy() {
    SettingOrigin origin = installedConf().origin("call-command", "command");
    return origin.kind == SettingOrigin::FILE ? origin.where : "KORVEL_ON_CALL";
}
