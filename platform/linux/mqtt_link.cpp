#include "platform/linux/mqtt_link.h"

#include <mosquitto.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include "base/host_file.h"
#include "platform/settings/korvel_conf.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

double monotonicSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

std::once_flag libraryReady;

}  // namespace

MqttLink::MqttLink(const Options& options)
    : options_(options), feed_(options.topic, options.homeAssistant), pause_(options.firstPause) {
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

std::shared_ptr<MqttLink> MqttLink::start(const Options& options) {
    std::shared_ptr<MqttLink> link(new MqttLink(options));
    // The signals stay with the program's own thread, where its handlers
    // expect them: the new thread starts with all of them blocked.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
        std::thread([self = link] { self->run(); }).detach();
        link->started_ = true;
    } catch (const std::system_error&) {
        std::lock_guard lock(link->m_);
        link->noteProblem("no thread for the broker's link");
        link->stopped_ = true;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return link;
}

MqttLink::~MqttLink() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::string MqttLink::where() const { return options_.host + ":" + std::to_string(options_.port); }

void MqttLink::wake() {
    uint64_t one = 1;
    if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
    changed_.notify_all();
}

void MqttLink::enqueue(const MqttMessages& messages) {
    for (const MqttMessage& message : messages) {
        if (queue_.size() >= QUEUE_LIMIT) {
            queue_.pop_front();
            ++dropped_;
        }
        queue_.push_back(message);
    }
}

void MqttLink::call(const dos::CallReport& call) {
    {
        std::lock_guard lock(m_);
        if (finishing_) return;
        enqueue(feed_.call(call));
    }
    wake();
}

void MqttLink::ringing(bool ringing) {
    {
        std::lock_guard lock(m_);
        if (finishing_) return;
        enqueue(feed_.ringing(ringing));
    }
    wake();
}

void MqttLink::lineState(const dos::LineState& state) {
    {
        std::lock_guard lock(m_);
        if (finishing_) return;
        enqueue(feed_.lineState(state));
    }
    wake();
}

void MqttLink::finish(double graceSeconds) {
    {
        std::unique_lock lock(m_);
        if (!finishing_) {
            enqueue(feed_.ending());
            finishing_ = true;
            finishDeadline_ = monotonicSeconds() + graceSeconds;
        }
    }
    wake();
    std::unique_lock lock(m_);
    // The thread may be held in a name lookup or a connection attempt that
    // takes its own time; past the grace it is left to the process's end.
    changed_.wait_for(lock, std::chrono::duration<double>(graceSeconds + 0.5), [&] { return stopped_; });
}

void MqttLink::noteProblem(const std::string& what) {
    if (!problem_.empty()) return;
    problem_ = "korvel: MQTT: " + what + "\n";
    problemToSay_ = true;
    changed_.notify_all();
}

// A broker that is down or unreachable is only waited for; an unknown host
// and a failed TLS handshake are what no waiting mends, so the user hears
// of them.
void MqttLink::noteFailure(int rc, const std::string& reason) {
    lastFailure_ = reason;
    if (rc == MOSQ_ERR_EAI) noteProblem("the broker's host \"" + options_.host + "\" is unknown");
    if (rc == MOSQ_ERR_TLS)
        noteProblem("TLS with the broker at " + where() +
                    " failed: " + (lastLogError_.empty() ? reason : lastLogError_));
}

std::string MqttLink::takeNotice() {
    std::lock_guard lock(m_);
    if (!problemToSay_) return "";
    problemToSay_ = false;
    return problem_;
}

std::string MqttLink::endReport() const {
    std::lock_guard lock(m_);
    std::string report = problem_;
    if (problem_.empty() && !everConnected_)
        report += "korvel: MQTT: the broker at " + where() + " was never reached" +
                  (lastFailure_.empty() ? "" : " (" + lastFailure_ + ")") + "\n";
    size_t unsent = queue_.size();
    if (dropped_ > 0)
        report += "korvel: MQTT: " + std::to_string(dropped_) + " message" + (dropped_ == 1 ? "" : "s") +
                  " dropped while the broker could not be reached (at most " + std::to_string(QUEUE_LIMIT) + " wait)\n";
    if (unsent > 0 && everConnected_)
        report += "korvel: MQTT: " + std::to_string(unsent) + " message" + (unsent == 1 ? "" : "s") +
                  " not sent before the end\n";
    return report;
}

std::string MqttLink::waitForNotice(double seconds) {
    {
        std::unique_lock lock(m_);
        changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return problemToSay_; });
    }
    return takeNotice();
}

bool MqttLink::waitConnected(double seconds) {
    std::unique_lock lock(m_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return connected_; });
}

void MqttLink::retryNow() {
    std::lock_guard lock(m_);
    retryNow_ = true;
    changed_.notify_all();
}

size_t MqttLink::dropped() const {
    std::lock_guard lock(m_);
    return dropped_;
}

// ---- the network thread ---------------------------------------------------------------

void MqttLink::onConnect(mosquitto*, void* self, int rc) {
    auto* link = static_cast<MqttLink*>(self);
    std::lock_guard lock(link->m_);
    if (rc != 0) {
        // "Connection Refused: not authorised." says the reason after its colon.
        std::string reason = mosquitto_connack_string(rc);
        if (size_t colon = reason.find(": "); colon != std::string::npos) reason.erase(0, colon + 2);
        link->noteProblem("the broker at " + link->where() + " refused the login: " + reason);
        return;
    }
    link->connected_ = link->everConnected_ = true;
    link->pause_ = link->options_.firstPause;
    link->changed_.notify_all();
    // The broker may have lost what it kept (a restart without
    // persistence): what stands now goes first, in place of every retained
    // message still waiting for it, and the events (calls) follow in order.
    MqttMessages now = link->feed_.connected();
    std::deque<MqttMessage>& queue = link->queue_;
    std::erase_if(queue, [&](const MqttMessage& waiting) {
        return waiting.retain &&
               std::any_of(now.begin(), now.end(), [&](const MqttMessage& m) { return m.topic == waiting.topic; });
    });
    queue.insert(queue.begin(), now.begin(), now.end());
    while (queue.size() > QUEUE_LIMIT) {
        queue.pop_back();
        ++link->dropped_;
    }
}

void MqttLink::onDisconnect(mosquitto*, void* self, int) {
    auto* link = static_cast<MqttLink*>(self);
    std::lock_guard lock(link->m_);
    link->connected_ = false;
}

void MqttLink::onPublish(mosquitto*, void* self, int mid) {
    auto* link = static_cast<MqttLink*>(self);
    std::lock_guard lock(link->m_);
    link->unacknowledged_.erase(mid);
}

void MqttLink::onLog(mosquitto*, void* self, int level, const char* text) {
    if (!(level & MOSQ_LOG_ERR) || !text) return;
    auto* link = static_cast<MqttLink*>(self);
    std::lock_guard lock(link->m_);
    link->lastLogError_ = text;
}

bool MqttLink::setUp() {
    mosq_ = mosquitto_new(options_.clientId.c_str(), true, this);
    if (!mosq_) {
        std::lock_guard lock(m_);
        noteProblem(std::string("no client: ") + std::strerror(errno));
        return false;
    }
    // Every call of the library is made on this thread; publishing only
    // hands a message over, and the writing is done here.
    mosquitto_threaded_set(mosq_, true);
    mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(mosq_, onConnect);
    mosquitto_disconnect_callback_set(mosq_, onDisconnect);
    mosquitto_publish_callback_set(mosq_, onPublish);
    mosquitto_log_callback_set(mosq_, onLog);
    const std::string offline = "offline";
    mosquitto_will_set(mosq_, feed_.statusTopic().c_str(), static_cast<int>(offline.size()), offline.data(), 1, true);
    if (!options_.username.empty())
        mosquitto_username_pw_set(mosq_, options_.username.c_str(),
                                  options_.password.empty() ? nullptr : options_.password.c_str());
    if (!options_.tlsCaFile.empty()) {
        // The library opens the CA file as it is given: it must be a
        // regular file of a CA's size, or the open could wait for ever.
        if (std::string why = fileForLibraryTrouble(options_.tlsCaFile, CA_FILE_LIMIT); !why.empty()) {
            std::lock_guard lock(m_);
            noteProblem("the CA file " + options_.tlsCaFile + " cannot be used: " + why);
            return false;
        }
        // The broker's certificate is checked against the CA, and its name
        // against the host connected to.
        int rc = mosquitto_tls_set(mosq_, options_.tlsCaFile.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_opts_set(mosq_, 1, nullptr, nullptr);
        if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_insecure_set(mosq_, false);
        if (rc != MOSQ_ERR_SUCCESS) {
            std::lock_guard lock(m_);
            noteProblem("the CA file " + options_.tlsCaFile + " cannot be used: " + mosquitto_strerror(rc));
            return false;
        }
    }
    return true;
}

void MqttLink::run() {
    if (setUp()) {
        bool first = true;
        for (;;) {
            // A run that ends at once still gets its one attempt.
            {
                std::lock_guard lock(m_);
                if (finishing_ && !first) break;
            }
            int rc = first ? mosquitto_connect(mosq_, options_.host.c_str(), options_.port, options_.keepalive)
                           : mosquitto_reconnect(mosq_);
            first = false;
            if (rc == MOSQ_ERR_SUCCESS) session();
            std::string reason = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
            std::unique_lock lock(m_);
            connected_ = false;
            if (rc != MOSQ_ERR_SUCCESS) noteFailure(rc, reason);
            if (finishing_) break;
            // Back off: the first pause, doubled after each failure up to the longest.
            double pause = pause_;
            pause_ = std::min(pause_ * 2, options_.longestPause);
            changed_.wait_for(lock, std::chrono::duration<double>(pause), [&] { return finishing_ || retryNow_; });
            retryNow_ = false;
        }
    }
    if (mosq_) mosquitto_destroy(mosq_);
    mosq_ = nullptr;
    std::lock_guard lock(m_);
    stopped_ = true;
    changed_.notify_all();
}

// One connection, from the socket's opening to its loss or the end. The
// wait is on the socket and on the wake-up of a new message, and no longer
// than a second, for the keep-alive's timing.
void MqttLink::session() {
    bool disconnecting = false;
    for (;;) {
        std::deque<MqttMessage> due;
        bool finishing, done = false;
        {
            std::lock_guard lock(m_);
            if (connected_) due.swap(queue_);
            finishing = finishing_;
            if (finishing && !disconnecting) {
                bool delivered = queue_.empty() && due.empty() && unacknowledged_.empty();
                // A connection still waiting for the broker's acceptance is
                // given the grace too.
                done = delivered || monotonicSeconds() >= finishDeadline_;
            }
        }
        while (!due.empty()) {
            const MqttMessage& message = due.front();
            int mid = 0;
            int rc = mosquitto_publish(mosq_, &mid, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                       message.payload.data(), message.qos, message.retain);
            if (rc != MOSQ_ERR_SUCCESS) break;
            if (message.qos > 0) {
                std::lock_guard lock(m_);
                unacknowledged_.insert(mid);
            }
            due.pop_front();
        }
        if (!due.empty()) {
            // Not taken: back to the head of the queue, in order.
            std::lock_guard lock(m_);
            queue_.insert(queue_.begin(), due.begin(), due.end());
            while (queue_.size() > QUEUE_LIMIT) {
                queue_.pop_front();
                ++dropped_;
            }
        }
        if (done) {
            // A clean goodbye: the broker keeps its will to itself.
            mosquitto_disconnect(mosq_);
            disconnecting = true;
        }

        int sock = mosquitto_socket(mosq_);
        if (sock < 0) return;
        pollfd fds[2] = {{sock, static_cast<short>(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0},
                         {wakeFd_, POLLIN, 0}};
        int timeout = finishing ? 50 : 1000;
        if (::poll(fds, 2, timeout) < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            (void)!::read(wakeFd_, &count, sizeof count);
        }
        int rc = MOSQ_ERR_SUCCESS;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) rc = mosquitto_loop_read(mosq_, 1);
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq_)) rc = mosquitto_loop_write(mosq_, 1);
        if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq_);
        if (rc != MOSQ_ERR_SUCCESS) {
            std::string reason = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
            std::lock_guard lock(m_);
            noteFailure(rc, reason);
            return;
        }
        if (disconnecting && mosquitto_socket(mosq_) < 0) return;
    }
}

std::shared_ptr<MqttLink> openMqttLink(const MqttSettings& settings, std::string& problem) {
    problem.clear();
    if (settings.host.empty()) return nullptr;
    MqttLink::Options options;
    options.host = settings.host;
    options.port = settings.port;
    options.topic = settings.topic;
    options.clientId = settings.clientId;
    options.username = settings.username;
    options.tlsCaFile = settings.tlsCaFile;
    options.homeAssistant = settings.homeAssistant;
    options.keepalive = settings.keepalive;
    if (!settings.passwordFile.empty()) {
        // The password is the file's first line, without its line end.
        std::string why;
        if (!readPasswordFile(settings.passwordFile, options.password, why)) {
            problem = "korvel: MQTT: the password file " + settings.passwordFile + " cannot be read: " + why + "\n";
            return nullptr;
        }
    }
    return MqttLink::start(options);
}
