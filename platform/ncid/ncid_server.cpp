#include "platform/ncid/ncid_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "platform/ncid/ncid_lines.h"

namespace {
using Steady = std::chrono::steady_clock;

// Lines handed over that the thread has not taken yet: more than this, and
// the oldest go. The thread takes them at once, so only a stalled machine
// ever fills it.
constexpr size_t INBOX_LIMIT = 10000;
// How much of a client's input one wake reads at most, so that one client
// sending without end cannot keep the thread from the others.
constexpr size_t READ_CHUNK = 4096;
// Connections the kernel keeps waiting to be accepted: room for every
// client there may be to connect at once, so that none waits for a retry.
constexpr int LISTEN_BACKLOG = 64;

std::string errorText(int error) { return std::strerror(error); }

std::string shownAddress(const std::string& host, const std::string& port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port;
}

void wake(int fd) {
    uint64_t one = 1;
    // A counter that is full has a wake-up pending already.
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}
}  // namespace

struct NcidServer::Client {
    int fd = -1;
    std::string out;   // owed to the client, in order
    std::string held;  // lines that came during its start-up, sent after it
    std::string in;    // the start of a line not yet ended
    bool started = false;
    bool gone = false;  // let go: closed at the end of the thread's turn
    bool sendLog = false, noLog = false;
    Steady::time_point helloEnds;
};

std::unique_ptr<NcidServer> NcidServer::start(const Options& options, std::string& problem) {
    const std::string where = shownAddress(options.host, options.port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // Every address of the host, even of a family the machine has no other
    // address of (its IPv6 loopback alone): one that cannot be listened on
    // is passed by while another can.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int rc = ::getaddrinfo(options.host.c_str(), options.port.c_str(), &hints, &found);
    if (rc != 0) {
        problem = "korvel: NCID: cannot listen on " + where + ": " + ::gai_strerror(rc) + "\n";
        return nullptr;
    }
    std::vector<int> listeners;
    std::string why;
    bool several = found && found->ai_next;
    for (addrinfo* a = found; a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            why = errorText(errno);
            continue;
        }
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // A name of both families gets a socket for each, which must not overlap.
        if (several && a->ai_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, LISTEN_BACKLOG) != 0) {
            why = errorText(errno);
            ::close(fd);
            continue;
        }
        listeners.push_back(fd);
    }
    ::freeaddrinfo(found);
    if (listeners.empty()) {
        problem = "korvel: NCID: cannot listen on " + where + ": " + why + "\n";
        return nullptr;
    }
    std::unique_ptr<NcidServer> server(new NcidServer(options, std::move(listeners)));
    if (server->wakeFd_ < 0) {
        problem = "korvel: NCID: cannot start its server: " + errorText(errno) + "\n";
        return nullptr;
    }
    // The program's signals stay with its own thread, where its handlers expect them.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
        server->thread_ = std::thread([s = server.get()] { s->run(); });
    } catch (const std::system_error& e) {
        problem = std::string("korvel: NCID: cannot start its server: ") + e.what() + "\n";
        server.reset();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return server;
}

NcidServer::NcidServer(const Options& options, std::vector<int> listeners)
    : options_(options), listeners_(std::move(listeners)) {
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(listeners_.front(), reinterpret_cast<sockaddr*>(&bound), &length) == 0)
        port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                  : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

NcidServer::~NcidServer() {
    finish();
    for (int fd : listeners_) ::close(fd);
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void NcidServer::send(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_);
        if (stopping_) return;
        for (const std::string& line : lines) inbox_.push_back(line);
        if (inbox_.size() > INBOX_LIMIT) {
            size_t over = inbox_.size() - INBOX_LIMIT;
            inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<long>(over));
            inboxDropped_ += over;
        }
    }
    wake(wakeFd_);
}

void NcidServer::finish() {
    if (finished_) return;
    finished_ = true;
    {
        std::lock_guard<std::mutex> lock(m_);
        stopping_ = true;
    }
    if (wakeFd_ >= 0) wake(wakeFd_);
    if (thread_.joinable()) thread_.join();
}

std::string NcidServer::endReport() const {
    std::string report;
    if (size_t n = droppedBehind_.load())
        report += "korvel: NCID: " + std::to_string(n) + (n == 1 ? " client was" : " clients were") +
                  " let go for falling behind\n";
    if (size_t n = refused_.load())
        report += "korvel: NCID: " + std::to_string(n) + (n == 1 ? " client was" : " clients were") +
                  " turned away: " + std::to_string(options_.maxClients) + " were served already\n";
    std::lock_guard<std::mutex> lock(m_);
    if (inboxDropped_)
        report += "korvel: NCID: " + std::to_string(inboxDropped_) + " lines were dropped before they went out\n";
    return report;
}

size_t NcidServer::clients() const { return served_.load(); }
size_t NcidServer::droppedBehind() const { return droppedBehind_.load(); }
size_t NcidServer::refused() const { return refused_.load(); }

bool NcidServer::waitClients(size_t count, double seconds) const {
    auto end = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
    while (served_.load() != count) {
        if (Steady::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void NcidServer::run() {
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        // Listeners that cannot take a connection now are not polled, or the
        // connection waiting would wake the thread without end.
        const Steady::time_point now = Steady::now();
        const bool listening = now >= acceptPausedUntil_;
        for (int fd : listeners_) fds.push_back({listening ? fd : -1, POLLIN, 0});
        // Only a client still in its start-up, and a pause of the listeners,
        // have a time to wake for.
        int timeout = -1;
        if (!listening)
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(acceptPausedUntil_ - now).count());
        for (const Client& c : clients_) {
            fds.push_back({c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0});
            if (!c.started) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(c.helloEnds - now).count();
                left = std::max<long long>(left, 0);
                timeout = timeout < 0 ? static_cast<int>(left) : std::min(timeout, static_cast<int>(left));
            }
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;

        std::vector<std::string> lines;
        bool stop;
        {
            std::lock_guard<std::mutex> lock(m_);
            lines.swap(inbox_);
            stop = stopping_;
        }
        if (fds[0].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        deliver(lines);
        if (stop) break;

        // The clients polled are the first ones of the list; those accepted
        // now come after them.
        const size_t polled = clients_.size();
        for (size_t i = 0; i < listeners_.size(); ++i)
            if (fds[1 + i].revents & POLLIN) accept(listeners_[i]);
        const size_t first = 1 + listeners_.size();
        for (size_t i = 0; i < polled; ++i) {
            Client& c = clients_[i];
            if (c.gone) continue;
            short events = fds[first + i].revents;
            if ((events & (POLLIN | POLLHUP | POLLERR)) && !readFrom(c)) c.gone = true;
            if (!c.gone && !c.started && Steady::now() >= c.helloEnds) startUp(c);
            if (!c.gone && !c.out.empty() && !flush(c)) c.gone = true;
        }
        sweep();
    }
    // The end: each is given what its socket takes at once.
    for (Client& c : clients_) {
        if (!c.out.empty()) flush(c);
        ::close(c.fd);
    }
    clients_.clear();
    served_ = 0;
}

void NcidServer::accept(int listener) {
    for (;;) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // The process's descriptors or the kernel's memory have run out:
            // the connection waits, and the listeners a second.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                acceptPausedUntil_ = Steady::now() + std::chrono::seconds(1);
            return;  // otherwise none waiting, or one that went before it was taken
        }
        if (clients_.size() >= options_.maxClients) {
            std::string line = ncidMessageLine("korvel serves " + std::to_string(options_.maxClients) +
                                               " NCID clients at most: try again later");
            // Counted before the client can see it, so that what it sees agrees.
            ++refused_;
            [[maybe_unused]] ssize_t n = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            continue;
        }
        if (options_.sendBuffer > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &options_.sendBuffer, sizeof options_.sendBuffer);
        Client c;
        c.fd = fd;
        c.helloEnds = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                          std::chrono::duration<double>(options_.helloSeconds));
        c.out = ncidServerLine() + ncidApiLine();
        clients_.push_back(std::move(c));
        served_ = clients_.size();
        flush(clients_.back());
    }
}

// The rest of the start-up, once the client has had its time for HELLO lines.
void NcidServer::startUp(Client& c) {
    c.started = true;
    std::string text;
    if (!c.sendLog || c.noLog) {
        text += ncidLogLine(NcidLogAnswer::NOT_SENT);
    } else if (auto history = options_.history ? options_.history() : std::nullopt; !history) {
        text += ncidLogLine(NcidLogAnswer::NO_LOG);
    } else if (history->empty()) {
        text += ncidLogLine(NcidLogAnswer::EMPTY);
    } else {
        text += ncidLogLine(NcidLogAnswer::START);
        for (const std::string& line : *history) text += line;
        text += ncidLogLine(NcidLogAnswer::END);
    }
    for (const std::string& option : options_.startupOptions) text += ncidOptionLine(option);
    text += ncidEndOfStartupLine();
    text += c.held;
    c.held.clear();
    c.held.shrink_to_fit();
    if (!queue(c, text)) c.gone = true;
}

void NcidServer::deliver(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    std::string text;
    for (const std::string& line : lines) text += line;
    for (Client& c : clients_) {
        if (c.gone) continue;
        if (c.started) {
            c.gone = !queue(c, text) || !flush(c);
        } else {
            c.held += text;
            if (c.out.size() + c.held.size() > options_.outputLimit) {
                ++droppedBehind_;
                c.gone = true;
            }
        }
    }
}

// Adds to what the client is owed; false (and it is counted as fallen
// behind) when that would pass the limit.
bool NcidServer::queue(Client& c, const std::string& text) {
    if (c.out.size() + text.size() > options_.outputLimit) {
        ++droppedBehind_;
        return false;
    }
    c.out += text;
    return true;
}

// Sends what the socket takes now; false when the connection has failed.
bool NcidServer::flush(Client& c) {
    while (!c.out.empty()) {
        ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    // A long start-up's buffer is not kept for the rest of the connection.
    if (c.out.capacity() > 64 * 1024) c.out.shrink_to_fit();
    return true;
}

// Reads what the client sent; false when it has gone, said goodbye or sent
// a line past the limit.
bool NcidServer::readFrom(Client& c) {
    char buffer[READ_CHUNK];
    ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) return false;
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    c.in.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = c.in.find_first_of("\r\n")) != std::string::npos;) {
        NcidClientLine line = readNcidClientLine(c.in.substr(0, end));
        c.in.erase(0, end + 1);
        // HELLO lines count only in the start-up's own time.
        if (!c.started && line.kind == NcidClientLine::SEND_LOG) c.sendLog = true;
        if (!c.started && line.kind == NcidClientLine::NO_LOG) c.noLog = true;
        if (line.kind == NcidClientLine::GOODBYE) return false;
    }
    return c.in.size() <= options_.inputLimit;
}

void NcidServer::sweep() {
    auto gone = std::stable_partition(clients_.begin(), clients_.end(), [](const Client& c) { return !c.gone; });
    for (auto c = gone; c != clients_.end(); ++c) ::close(c->fd);
    clients_.erase(gone, clients_.end());
    served_ = clients_.size();
}
