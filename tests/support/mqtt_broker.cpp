#include "tests/support/mqtt_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>

extern char** environ;

namespace {

// A free port below the machine's range of ephemeral ports (above it where
// there is no room below). The local end of every outgoing connection takes
// one of those, the suite's clients by the hundred: a broker started again
// on such a port could find it taken.
int freeLoopbackPort() {
    int low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    int first = 10000, count = low - first;
    if (count < 1000) first = high + 1, count = 65536 - first;
    std::random_device seed;
    std::mt19937 pick(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        int port = first + static_cast<int>(pick() % static_cast<unsigned>(count));
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        bool free = ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        if (free) return port;
    }
    return 0;
}

bool accepts(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

int run(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::once_flag libraryReady;

}  // namespace

MqttBroker::MqttBroker(const std::string& dir, const std::string& user, const std::string& password)
    : dir_(dir), port_(freeLoopbackPort()) {
    const passwd* me = ::getpwuid(::geteuid());
    std::ofstream conf(dir_ + "/broker.conf");
    conf << "listener " << port_ << " 127.0.0.1\n"
         << "persistence false\n"
         // A reader that a loaded machine leaves behind gets every message
         // all the same: by default the broker drops what waits for a
         // client beyond a thousand. (A large bound rather than 0, "no
         // bound", which some versions of the broker take for a quota.)
         << "max_queued_messages 100000\n"
         << "log_dest file " << dir_
         << "/broker.log\n"
         // Run as root, the broker would otherwise become a user that may
         // not read this directory.
         << "user " << (me ? me->pw_name : "root") << "\n";
    if (user.empty()) {
        conf << "allow_anonymous true\n";
    } else {
        run({"mosquitto_passwd", "-b", "-c", dir_ + "/broker.passwd", user, password});
        conf << "allow_anonymous false\npassword_file " << dir_ << "/broker.passwd\n";
    }
}

MqttBroker::~MqttBroker() { kill(); }

bool MqttBroker::start() {
    if (pid_ > 0) return true;
    std::string conf = dir_ + "/broker.conf";
    std::string output = dir_ + "/broker.out";
    char* argv[] = {const_cast<char*>("mosquitto"), const_cast<char*>("-c"), conf.data(), nullptr};
    // What the broker says before its log is open goes to a file, not into the test's output.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    int error = posix_spawnp(&pid_, "mosquitto", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        pid_ = -1;
        return false;
    }
    // The broker writes its log as it opens its listener: each change of
    // its directory is a moment to try the port again, up to 5 s.
    int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch >= 0) ::inotify_add_watch(watch, dir_.c_str(), IN_CREATE | IN_MODIFY);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool listening = false;
    while (!(listening = accepts(port_))) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {  // it has ended: its log says why
            pid_ = -1;
            break;
        }
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, watch >= 0 ? 1 : 0, static_cast<int>(std::min<long long>(left.count(), 100))) > 0) {
            char events[4096];
            [[maybe_unused]] ssize_t n = ::read(watch, events, sizeof events);
        }
    }
    if (watch >= 0) ::close(watch);
    return listening;
}

void MqttBroker::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void MqttBroker::pause() {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void MqttBroker::resume() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
}

MqttReader::MqttReader(int port, const std::string& user, const std::string& password) {
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });
    mosq_ = mosquitto_new(nullptr, true, this);
    if (!user.empty()) mosquitto_username_pw_set(mosq_, user.c_str(), password.c_str());
    mosquitto_message_callback_set(mosq_, onMessage);
    mosquitto_subscribe_callback_set(mosq_, onSubscribe);
    mosquitto_publish_callback_set(mosq_, onPublish);
    if (mosquitto_connect(mosq_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) return;
    mosquitto_subscribe(mosq_, nullptr, "#", 1);
    mosquitto_loop_start(mosq_);
    std::unique_lock lock(m_);
    arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return subscribed_; });
}

MqttReader::~MqttReader() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
}

bool MqttReader::publish(const std::string& topic, const std::string& payload, bool retain) {
    int mid = 0;
    if (mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, retain) !=
        MOSQ_ERR_SUCCESS)
        return false;
    std::unique_lock lock(m_);
    return arrived_.wait_for(lock, std::chrono::seconds(5),
                             [&] { return std::find(published_.begin(), published_.end(), mid) != published_.end(); });
}

void MqttReader::onPublish(mosquitto*, void* self, int mid) {
    auto* reader = static_cast<MqttReader*>(self);
    std::lock_guard lock(reader->m_);
    reader->published_.push_back(mid);
    reader->arrived_.notify_all();
}

void MqttReader::onSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* reader = static_cast<MqttReader*>(self);
    std::lock_guard lock(reader->m_);
    reader->subscribed_ = true;
    reader->arrived_.notify_all();
}

void MqttReader::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* reader = static_cast<MqttReader*>(self);
    std::lock_guard lock(reader->m_);
    reader->messages_.push_back(
        {message->topic,
         std::string(static_cast<const char*>(message->payload), static_cast<size_t>(message->payloadlen)),
         message->retain, message->qos});
    reader->arrived_.notify_all();
}

bool MqttReader::waitFor(const std::function<bool(const MqttMessages&)>& done, double seconds) {
    std::unique_lock lock(m_);
    return arrived_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return done(messages_); });
}

MqttMessages MqttReader::received() {
    std::lock_guard lock(m_);
    return messages_;
}

std::vector<std::string> payloadsOf(const MqttMessages& messages, const std::string& topic) {
    std::vector<std::string> payloads;
    for (const auto& m : messages)
        if (m.topic == topic) payloads.push_back(m.payload);
    return payloads;
}
