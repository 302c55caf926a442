#include "platform/mqtt/mqtt_link.h"

#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include "base/host_file.h"
#include "platform/settings/korvel_conf.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/feed/outlet_thread.h"
#include "platform/mqtt/mqtt_commands.h"
#include "platform/settings/korvel_conf.h"

namespace {

double monotonicSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

std::once_flag libraryReady;

}  // namespace

MqttLink::MqttLink(const Options& options)
    : options_(options), feed_(options.topic, options.homeAssistant, options.extras), pause_(options.firstPause) {
    std::call_once(libraryReady, [] { mosquitto_lib_init(); });
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

std::shared_ptr<MqttLink> MqttLink::start(const Options& options) {
    std::shared_ptr<MqttLink> link(new MqttLink(options));
    if (!startOutletThread([self = link] { self->run(); })) {
        std::lock_guard lock(link->m_);
        link->noteProblem("no thread for the broker's link");
        link->stopped_ = true;
    }
    return link;
}

MqttLink::~MqttLink() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::string MqttLink::where() const { return options_.host + ":" + std::to_string(options_.port); }

void MqttLink::enqueue(const MqttMessages& messages) {
    if (messages.empty()) return;
    bool keepsUp = connected_ && unacknowledged_.size() < IN_FLIGHT_LIMIT;
    queue_.push(messages, keepsUp ? MqttQueue::Retained::EVERY : MqttQueue::Retained::LATEST);
    // Only news wakes the thread: the same state told again is none.
    uint64_t one = 1;
    if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
    changed_.notify_all();
}

void MqttLink::call(const dos::CallReport& call) {
    std::lock_guard lock(m_);
    if (!finishing_) enqueue(feed_.call(call));
}

void MqttLink::ringing(bool ringing) {
    std::lock_guard lock(m_);
    if (!finishing_) enqueue(feed_.ringing(ringing));
}

void MqttLink::lineState(const dos::LineState& state) {
    std::lock_guard lock(m_);
    if (!finishing_) enqueue(feed_.lineState(state));
}

void MqttLink::take(const FeedEvent& event) {
    if (const auto* ringing = std::get_if<RingingEvent>(&event)) this->ringing(ringing->ringing);
    if (const auto* ended = std::get_if<CallEvent>(&event)) call(ended->call);
    if (const auto* state = std::get_if<LineStateEvent>(&event)) lineState(state->state);
}

std::vector<OutletNotice> MqttLink::tendNotices() {
    std::lock_guard lock(m_);
    std::vector<OutletNotice> notices(toSay_.begin(), toSay_.end());
    toSay_.clear();
    for (std::string& refusal : refusals_) notices.push_back({dos::NoticeLevel::WARNING, std::move(refusal)});
    refusals_.clear();
    if (refusalsUnsaid_ > 0)
        notices.push_back({dos::NoticeLevel::WARNING, "korvel: MQTT: " + std::to_string(refusalsUnsaid_) +
                                                          " more command" + (refusalsUnsaid_ == 1 ? "" : "s") +
                                                          " refused"});
    refusalsUnsaid_ = 0;
    return notices;
}

void MqttLink::wakeWith(const std::shared_ptr<OutletNews>& news) {
    std::lock_guard lock(m_);
    news_ = news;
    if (!toSay_.empty() && news_) news_->wake();
}

void MqttLink::beginFinish() {
    std::lock_guard lock(m_);
    if (finishing_) return;
    enqueue(feed_.ending());
    finishing_ = true;
    // Until the grace is known, what is on its way is waited for.
    finishDeadline_ = INFINITY;
    changed_.notify_all();
}

void MqttLink::awaitFinish(double seconds) {
    beginFinish();
    std::unique_lock lock(m_);
    if (awaited_) return;
    awaited_ = true;
    finishDeadline_ = monotonicSeconds() + seconds;
    uint64_t one = 1;
    if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
    changed_.notify_all();
    // The thread may be held in a name lookup or a connection attempt that
    // takes its own time; past the grace it is left to the process's end.
    changed_.wait_for(lock, std::chrono::duration<double>(seconds + 0.5), [&] { return stopped_; });
}

void MqttLink::finish(double graceSeconds) {
    beginFinish();
    awaitFinish(graceSeconds);
}

// What waits to be said is bounded: a trouble is said once however long it
// lasts, so only a broker that comes and goes faster than the program's
// polls could fill it, and then the oldest lines go.
constexpr size_t MOST_NOTICES_WAITING = 16;

void MqttLink::say(dos::NoticeLevel level, const std::string& line) {
    if (toSay_.size() >= MOST_NOTICES_WAITING) toSay_.pop_front();
    toSay_.push_back({level, line});
    if (news_) news_->wake();
    changed_.notify_all();
}

// A problem of the link itself (no client, a CA file, a message the broker
// could never take): the first is said, and again at the end.
void MqttLink::noteProblem(const std::string& what) {
    if (!problem_.empty()) return;
    problem_ = "korvel: MQTT: " + what + "\n";
    problemIsTrouble_ = false;
    say(dos::NoticeLevel::WARNING, "korvel: MQTT: " + what);
}

// A trouble is said when it begins, not at each attempt that meets it
// again. A refused login, an unknown host and a failed TLS handshake are
// what no waiting mends: they stand for the end too, until the broker
// accepts a connection.
void MqttLink::noteTrouble(Trouble trouble, const std::string& what) {
    if (trouble == trouble_) return;
    trouble_ = trouble;
    std::string line = "korvel: MQTT: " + what;
    if (trouble != Trouble::UNREACHABLE && (problem_.empty() || problemIsTrouble_)) {
        problem_ = line + "\n";
        problemIsTrouble_ = true;
    }
    say(dos::NoticeLevel::WARNING, line);
}

void MqttLink::noteFailure(int rc, const std::string& reason) {
    lastFailure_ = reason;
    if (rc == MOSQ_ERR_EAI)
        noteTrouble(Trouble::UNKNOWN_HOST, "the broker's host \"" + options_.host + "\" is unknown");
    else if (rc == MOSQ_ERR_TLS)
        noteTrouble(Trouble::TLS, "TLS with the broker at " + where() +
                                      " failed: " + (lastLogError_.empty() ? reason : lastLogError_));
    else
        noteTrouble(Trouble::UNREACHABLE,
                    "the broker at " + where() + " cannot be reached (" + reason + "); trying again");
}

std::string MqttLink::takeNotice() {
    std::lock_guard lock(m_);
    if (toSay_.empty()) return "";
    std::string line = toSay_.front().line + "\n";
    toSay_.pop_front();
    return line;
}

std::string MqttLink::endReport() const {
    std::lock_guard lock(m_);
    std::string report = problem_;
    if (problem_.empty() && !everConnected_)
        report += "korvel: MQTT: the broker at " + where() + " was never reached" +
                  (lastFailure_.empty() ? "" : " (" + lastFailure_ + ")") + "\n";
    size_t unsent = queue_.size();
    if (size_t dropped = queue_.callsDropped(); dropped > 0)
        report += "korvel: MQTT: " + std::to_string(dropped) + " call" + (dropped == 1 ? "" : "s") +
                  " dropped while the broker could not be reached (at most " + std::to_string(MqttQueue::CALL_LIMIT) +
                  " wait)\n";
    if (unsent > 0 && everConnected_)
        report += "korvel: MQTT: " + std::to_string(unsent) + " message" + (unsent == 1 ? "" : "s") +
                  " not sent before the end\n";
    return report;
}

std::string MqttLink::waitForNotice(double seconds) {
    {
        std::unique_lock lock(m_);
        changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return !toSay_.empty(); });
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
    return queue_.callsDropped();
}

size_t MqttLink::waiting() const {
    std::lock_guard lock(m_);
    return queue_.size();
}

size_t MqttLink::inFlight() const {
    std::lock_guard lock(m_);
    return unacknowledged_.size();
}

bool MqttLink::waitInFlight(size_t count, double seconds) {
    std::unique_lock lock(m_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return unacknowledged_.size() >= count; });
}

bool MqttLink::waitDelivered(double seconds) {
    std::unique_lock lock(m_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return queue_.empty() && unacknowledged_.empty(); });
}

double MqttLink::waitAsleep(double seconds) {
    std::unique_lock lock(m_);
    bool asleep = changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
        return sleepingFor_ >= 0 && connected_ && queue_.empty() && unacknowledged_.empty();
    });
    return asleep ? sleepingFor_ : -1;
}

// ---- the network thread ---------------------------------------------------------------

void MqttLink::onConnect(mosquitto*, void* self, int rc) {
    auto* link = static_cast<MqttLink*>(self);
    std::lock_guard lock(link->m_);
    if (rc != 0) {
        // "Connection Refused: not authorised." says the reason after its colon.
        std::string reason = mosquitto_connack_string(rc);
        if (size_t colon = reason.find(": "); colon != std::string::npos) reason.erase(0, colon + 2);
        link->noteTrouble(Trouble::REFUSED, "the broker at " + link->where() + " refused the login: " + reason);
        return;
    }
    if (link->trouble_ != Trouble::NONE)
        link->say(dos::NoticeLevel::NOTICE, "korvel: MQTT: connected to the broker at " + link->where() + " again");
    link->trouble_ = Trouble::NONE;
    if (link->problemIsTrouble_) link->problem_.clear();
    link->problemIsTrouble_ = false;
    link->connected_ = link->everConnected_ = true;
    link->pause_ = link->options_.firstPause;
    // The broker forgets a clean session's subscriptions: they are made on
    // every connection.
    if (link->options_.commands)
        for (const std::string& leaf : commandTopicLeaves())
            mosquitto_subscribe(link->mosq_, nullptr, (link->options_.topic + "/" + leaf).c_str(), 1);
    link->changed_.notify_all();
    // The broker may have lost what it kept (a restart without
    // persistence): what stands now goes first, in place of every retained
    // message still waiting for it, and the calls follow in order.
    link->queue_.connected(link->feed_.connected());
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
    link->changed_.notify_all();
}

void MqttLink::onLog(mosquitto*, void* self, int level, const char* text) {
    if (!(level & MOSQ_LOG_ERR) || !text) return;
    auto* link = static_cast<MqttLink*>(self);
    std::lock_guard lock(link->m_);
    link->lastLogError_ = text;
}

// A message on a command topic: the command goes to the program's inbox,
// to be read at its next pass; one that is refused is said, a line each.
void MqttLink::onMessage(mosquitto*, void* self, const struct mosquitto_message* message) {
    auto* link = static_cast<MqttLink*>(self);
    if (!message || !message->topic || !link->options_.commands) return;
    // Only so much of it is looked at: a number is far shorter.
    constexpr size_t LOOKED_AT = 1024;
    size_t length = message->payload ? std::min<size_t>(static_cast<size_t>(message->payloadlen), LOOKED_AT) : 0;
    std::string payload(static_cast<const char*>(message->payload), length);
    if (static_cast<size_t>(message->payloadlen) > LOOKED_AT) payload += '?';
    MqttCommand taken = mqttCommand(link->options_.topic, message->topic, payload, message->retain);
    std::string refusal = taken.refusal;
    if (taken.taken && !link->options_.commands->post(taken.command))
        refusal = "a command on " + std::string(message->topic) + " was dropped: too many wait for the program";
    if (refusal.empty()) return;
    constexpr size_t REFUSALS_KEPT = 20;
    {
        std::lock_guard lock(link->m_);
        if (link->refusals_.size() < REFUSALS_KEPT)
            link->refusals_.push_back("korvel: MQTT: " + refusal);
        else
            ++link->refusalsUnsaid_;
    }
    // Said at the program's next tend, which an idle program comes to now.
    link->options_.commands->wake();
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
    // What the library is handed is all in flight at once: none of it
    // waits in the library's own queue, which no option bounds.
    mosquitto_max_inflight_messages_set(mosq_, IN_FLIGHT_LIMIT);
    mosquitto_connect_callback_set(mosq_, onConnect);
    mosquitto_disconnect_callback_set(mosq_, onDisconnect);
    mosquitto_publish_callback_set(mosq_, onPublish);
    mosquitto_log_callback_set(mosq_, onLog);
    mosquitto_message_callback_set(mosq_, onMessage);
    const std::string offline = "offline";
    mosquitto_will_set(mosq_, feed_.statusTopic().c_str(), static_cast<int>(offline.size()), offline.data(), 1, true);
    if (!options_.passwordFile.empty() && options_.password.empty()) {
        // The password is the file's first line, without its line end.
        std::string why;
        if (!readPasswordFile(options_.passwordFile, options_.password, why)) {
            std::lock_guard lock(m_);
            noteProblem("the password file " + options_.passwordFile + " cannot be read: " + why);
            return false;
        }
    }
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
            std::string reason = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
            SessionEnd end;
            if (rc == MOSQ_ERR_SUCCESS) end = session();
            std::unique_lock lock(m_);
            connected_ = false;
            if (rc != MOSQ_ERR_SUCCESS) {
                noteFailure(rc, reason);
            } else if (end.rc != MOSQ_ERR_SUCCESS && !finishing_) {
                if (end.accepted) {
                    lastFailure_ = end.reason;
                    std::string why = end.rc == MOSQ_ERR_CONN_LOST ? "" : " (" + end.reason + ")";
                    noteTrouble(Trouble::UNREACHABLE,
                                "the connection to the broker at " + where() + " was lost" + why + "; trying again");
                } else if (trouble_ != Trouble::REFUSED) {
                    // Connected, but gone before the broker answered the login.
                    noteFailure(end.rc, end.reason);
                }
            }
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

// Hands the library what is due, while it holds fewer than
// IN_FLIGHT_LIMIT messages awaiting the broker's receipt (the library
// itself would take any number). In threaded mode publishing only queues
// the packet and calls none of the callbacks, so it is done under the lock.
void MqttLink::handOver() {
    bool handed = false;
    while (!queue_.empty() && unacknowledged_.size() < IN_FLIGHT_LIMIT) {
        MqttMessage message = queue_.take();
        int mid = 0;
        int rc = mosquitto_publish(mosq_, &mid, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                   message.payload.data(), message.qos, message.retain);
        if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_NOMEM) {
            // Not taken now: first again once the link can take it.
            queue_.putBack(message);
            break;
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            // A message the broker could never take (too large): said, not kept.
            noteProblem("a message on " + message.topic + " cannot be published: " + mosquitto_strerror(rc));
            continue;
        }
        unacknowledged_.insert(mid);
        handed = true;
    }
    if (handed) changed_.notify_all();
}

// One connection, from the socket's opening to its loss or the end. The
// wait is on the socket and on the wake-up of a new message, and lasts
// until the keep-alive is due: the library sends its sign of life once
// nothing has gone out, or nothing has come in, for the keep-alive
// interval, and is called for it only then.
MqttLink::SessionEnd MqttLink::session() {
    bool disconnecting = false;
    double lastIn = monotonicSeconds(), lastOut = lastIn;
    SessionEnd end;
    // A way out of the session that is no clean end.
    auto failed = [&](int rc, const std::string& reason) {
        end.rc = rc;
        end.reason = reason;
        return end;
    };
    for (;;) {
        bool finishing, replyDue, done = false;
        {
            std::lock_guard lock(m_);
            end.accepted = end.accepted || connected_;
            if (connected_ && !disconnecting) handOver();
            finishing = finishing_;
            // Commands come when they come: with them taken, the input is always watched.
            replyDue = !connected_ || !unacknowledged_.empty() || finishing || options_.commands;
            if (finishing && !disconnecting) {
                bool delivered = queue_.empty() && unacknowledged_.empty();
                // A connection still waiting for the broker's acceptance is
                // given the grace too.
                done = delivered || monotonicSeconds() >= finishDeadline_;
            }
        }
        if (done) {
            // A clean goodbye: the broker keeps its will to itself.
            mosquitto_disconnect(mosq_);
            disconnecting = true;
        }

        int sock = mosquitto_socket(mosq_);
        if (sock < 0) return disconnecting ? end : failed(MOSQ_ERR_CONN_LOST, mosquitto_strerror(MOSQ_ERR_CONN_LOST));
        const double keepAliveDue = std::min(lastIn, lastOut) + options_.keepalive;
        double wait = finishing ? 0.05 : keepAliveDue - monotonicSeconds();
        int timeout = static_cast<int>(std::ceil(std::clamp(wait, 0.0, 3600.0) * 1000));
        // The broker's input is watched while an answer is due (its
        // acceptance, a receipt); otherwise all it can send is the answer to
        // the last sign of life, read when the next is due, so that an idle
        // line wakes the thread once a keep-alive interval. The broker
        // closing the connection, or a reset, wakes it in any case.
        short events = static_cast<short>((replyDue || disconnecting ? POLLIN : POLLRDHUP) |
                                          (mosquitto_want_write(mosq_) ? POLLOUT : 0));
        pollfd fds[2] = {{sock, events, 0}, {wakeFd_, POLLIN, 0}};
        {
            std::lock_guard lock(m_);
            sleepingFor_ = timeout / 1000.0;
            changed_.notify_all();
        }
        int polled = ::poll(fds, 2, timeout);
        int pollError = errno;
        {
            std::lock_guard lock(m_);
            sleepingFor_ = -1;
        }
        if (polled < 0 && pollError != EINTR) return failed(MOSQ_ERR_ERRNO, std::strerror(pollError));
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            (void)!::read(wakeFd_, &count, sizeof count);
        }
        int rc = MOSQ_ERR_SUCCESS;
        if (fds[0].revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) {
            rc = mosquitto_loop_read(mosq_, 1);
            lastIn = monotonicSeconds();
        }
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq_)) {
            rc = mosquitto_loop_write(mosq_, 1);
            lastOut = monotonicSeconds();
        }
        if (rc == MOSQ_ERR_SUCCESS && monotonicSeconds() >= keepAliveDue) {
            // What came meanwhile first: the answer to the last sign of life,
            // without which the library would take the broker for gone. Then
            // the library finds its keep-alive due too: its own marks of the
            // last packets are never later than these.
            rc = mosquitto_loop_read(mosq_, 1);
            if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_loop_misc(mosq_);
            lastIn = lastOut = monotonicSeconds();
            if (rc == MOSQ_ERR_SUCCESS && mosquitto_want_write(mosq_)) rc = mosquitto_loop_write(mosq_, 1);
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            std::string reason = rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
            std::lock_guard lock(m_);
            end.accepted = end.accepted || connected_;
            return failed(rc, reason);
        }
        if (disconnecting && mosquitto_socket(mosq_) < 0) return end;
    }
}

std::shared_ptr<MqttLink> openMqttLink(const MqttSettings& settings, const MqttExtras& extras,
                                       std::shared_ptr<CommandInbox> commands) {
    if (settings.host.empty()) return nullptr;
    MqttLink::Options options;
    options.host = settings.host;
    options.port = settings.port;
    options.topic = settings.topic;
    options.clientId = settings.clientId;
    options.username = settings.username;
    options.passwordFile = settings.passwordFile;
    options.tlsCaFile = settings.tlsCaFile;
    options.homeAssistant = settings.homeAssistant;
    options.extras = extras;
    options.extras.commands = settings.commands && commands;
    options.extras.device = settings.clientId;
    if (options.extras.commands) options.commands = std::move(commands);
    options.keepalive = settings.keepalive;
    return MqttLink::start(options);
}

std::shared_ptr<Outlet> mqttOutlet(const MqttSettings& settings, const MqttExtras& extras,
                                   std::shared_ptr<CommandInbox> commands) {
    return openMqttLink(settings, extras, std::move(commands));
}
