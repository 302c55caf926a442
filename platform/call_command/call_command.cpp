#include "platform/call_command/call_command.h"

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
    if (running_.size() >= RUNNING_LIMIT) {
        noticeDue_ = noticeDue_ || notStarted_ == 0;
        ++notStarted_;
        return;
    }
    pid_t pid = 0;
    if (int error = spawnDetached(command_, variables, pid)) {
        ++failures_;
        lastError_ = error;
        failureToSay_ = true;
        return;
    }
    std::string callTime;
    for (const auto& [name, value] : variables)
        if (name == "KORVEL_CALL_TIME") callTime = value;
    running_.push_back({pid, callTime});
}

void CallCommand::reap() {
    // Only the commands started here are collected, each by its own id, so
    // that no other child of the program is taken from whoever waits for it.
    std::erase_if(running_, [](const Run& run) {
        pid_t done = ::waitpid(run.pid, nullptr, WNOHANG);
        return done == run.pid || (done < 0 && errno == ECHILD);
    });
}

std::vector<pid_t> CallCommand::running() const {
    std::vector<pid_t> pids;
    for (const Run& run : running_) pids.push_back(run.pid);
    return pids;
}

std::string CallCommand::named() const { return "the call command " + command_ + " (" + setBy_ + ")"; }

std::vector<std::string> CallCommand::takeNotices() {
    std::vector<std::string> notices;
    if (failureToSay_) notices.push_back("korvel: " + named() + " could not be started: " + std::strerror(lastError_));
    failureToSay_ = false;
    if (noticeDue_)
        notices.push_back("korvel: " + named() + " was not started for a call: " + std::to_string(RUNNING_LIMIT) +
                          " of its runs have not ended");
    noticeDue_ = false;
    return notices;
}

void CallCommand::take(const FeedEvent& event) {
    if (const auto* ended = std::get_if<CallEvent>(&event)) run(dos::callVariables(ended->call));
}

std::vector<std::string> CallCommand::tend() {
    reap();
    return takeNotices();
}

std::string CallCommand::endReport() const {
    auto calls = [](int n) { return std::to_string(n) + (n == 1 ? " call" : " calls"); };
    std::string report;
    if (failures_ > 0)
        report += "korvel: " + named() + " could not be started" + (failures_ > 1 ? " for " + calls(failures_) : "") +
                  ": " + std::strerror(lastError_) + "\n";
    if (notStarted_ > 0)
        report += "korvel: " + named() + " was not started for " + calls(notStarted_) + ": " +
                  std::to_string(RUNNING_LIMIT) + " of its runs had not ended\n";
    if (!running_.empty()) {
        report +=
            "korvel: " + named() + " still runs for " + calls(static_cast<int>(running_.size())) + ", left running:";
        for (size_t i = 0; i < running_.size(); ++i)
            report += std::string(i == 0 ? " " : ", ") + "process " + std::to_string(running_[i].pid) +
                      (running_[i].callTime.empty() ? "" : " (the call of " + running_[i].callTime + ")");
        report += "\n";
    }
    return report;
}

std::string configuredCallCommand() { return korvelConf().callCommand; }

std::string callCommandSetBy() {
    SettingOrigin origin = installedConf().origin("call-command", "command");
    return origin.kind == SettingOrigin::FILE ? origin.where : "KORVEL_ON_CALL";
}

std::shared_ptr<Outlet> callCommandOutlet() {
    std::string command = configuredCallCommand();
    if (command.empty()) return nullptr;
    return std::make_shared<CallCommand>(command, callCommandSetBy());
}
