/*
 * Serves the page over sockets of its own, with cpp-httplib used only to read requests and write
 * responses. One thread accepts connections and gives each a detached thread, which does the TLS
 * handshake if there is one and then carries requests through the engine to WebApi. Event streams
 * stay in that thread and send what WebState hands them. Everything the threads need lies in
 * Shared, which lives until the last of them lets go. stop wakes the accept thread, shuts the
 * sockets down and waits for the threads within its grace.
 */
#include "platform/web/web_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

namespace {
// Requests one connection may carry before it is closed.
constexpr int REQUESTS_PER_CONNECTION = 100;
// How often an event stream with nothing to say tells the client it is alive.
constexpr std::chrono::seconds STREAM_KEEP_ALIVE{15};

// Deadlines are seconds on the monotonic clock, so a change of the system's time does not move
// them.
double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Rounded up for poll: 0.4 ms left becomes 1 and not a wait of 0 that would spin. At or past the
// deadline it is 0, so that poll still looks once without waiting.
int millisUntil(double deadline) {
    double left = deadline - monotonicSeconds();
    if (left <= 0) return 0;
    return static_cast<int>(left * 1000) + 1;
}

// Waits for the socket to be ready for `events` until the deadline; false at the deadline.
bool waitFor(int fd, short events, double deadline) {
    // The time left is worked out anew after a signal, so interruptions do not extend the wait. A
    // hang-up or an error counts as ready too: the read or write that follows then reports it.
    for (;;) {
        pollfd p{fd, events, 0};
        int ready = poll(&p, 1, millisUntil(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        return true;
    }
}

std::string sslError() {
    // Takes the oldest error from this thread's OpenSSL queue, so it must be called on the thread
    // where the failing call was made.
    unsigned long code = ERR_get_error();
    if (code == 0) return "no reason given";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// A connection's bytes, plain or over TLS, with the bounds of one request:
// its reads stop at the request's deadline and after its bytes, its writes
// each wait at most the write time.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(int fd, SSL* ssl, double writeSeconds) : fd_(fd), ssl_(ssl), writeSeconds_(writeSeconds) {}

    // Must be called before each request is read: both bounds start at 0, with which a read fails,
    // and what one request leaves of its budget does not carry over.
    void beginRequest(double deadline, size_t bytes) {
        readDeadline_ = deadline;
        readBudget_ = bytes;
    }
    // Whether a byte comes before the deadline.
    bool byteComes(double deadline) const {
        // TLS decrypts whole records, so bytes may already wait inside the SSL object while the
        // socket itself shows nothing to read.
        if (ssl_ && SSL_pending(ssl_) > 0) return true;
        return waitFor(fd_, POLLIN, deadline);
    }

    bool is_readable() const override { return byteComes(readDeadline_); }
    bool is_writable() const override { return waitFor(fd_, POLLOUT, monotonicSeconds() + writeSeconds_); }

    // A read ran out of the request's time or bytes: the connection is done with.
    bool outOfBounds() const { return outOfBounds_; }

    ssize_t read(char* ptr, size_t size) override {
        // A spent budget is a failure and not the end of the stream, which lets serveConnection
        // tell a request that is too large from a client that has closed.
        if (readBudget_ == 0) {
            outOfBounds_ = true;
            return -1;
        }
        size = std::min(size, readBudget_);
        // The read is tried first and the wait comes only when nothing is there, as the sockets do
        // not block. Inside the loop -2 means try again after waiting, while 0 is the client's
        // orderly end.
        for (;;) {
            ssize_t n;
            short wait = POLLIN;
            if (ssl_) {
                int r = SSL_read(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT32_MAX)));
                if (r > 0) {
                    n = r;
                } else {
                    int e = SSL_get_error(ssl_, r);
                    if (e == SSL_ERROR_ZERO_RETURN) return 0;
                    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return -1;
                    // TLS may have to write before it can read on, so the wait is for whatever
                    // OpenSSL names.
                    wait = e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
                    n = -2;
                }
            } else {
                n = ::recv(fd_, ptr, size, 0);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
                if (n < 0) n = -2;
            }
            if (n >= 0) {
                // Only bytes delivered count against the request; over TLS these are the decrypted
                // ones.
                readBudget_ -= static_cast<size_t>(n);
                return n;
            }
            if (!waitFor(fd_, wait, readDeadline_)) {
                outOfBounds_ = true;
                return -1;
            }
        }
    }

    ssize_t write(const char* ptr, size_t size) override {
        // One deadline covers the whole call, however many pieces it takes, so a client that takes
        // a few bytes at a time cannot stretch it.
        const double deadline = monotonicSeconds() + writeSeconds_;
        size_t done = 0;
        while (done < size) {
            ssize_t n;
            short wait = POLLOUT;
            if (ssl_) {
                int r = SSL_write(ssl_, ptr + done, static_cast<int>(std::min<size_t>(size - done, INT32_MAX)));
                if (r > 0) {
                    n = r;
                } else {
                    int e = SSL_get_error(ssl_, r);
                    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) return -1;
                    wait = e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
                    n = -2;
                }
            } else {
                // MSG_NOSIGNAL turns a write to a closed connection into an error here instead of
                // a SIGPIPE.
                n = ::send(fd_, ptr + done, size - done, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
                if (n < 0) n = -2;
            }
            // Part of the data may go out at a time: of 10 bytes with 4 sent, the next round
            // starts at the fifth. Success is reported only for the full size.
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (!waitFor(fd_, wait, deadline)) return -1;
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
    socket_t socket() const override { return fd_; }

private:
    void address(bool local, std::string& ip, int& port) const {
        sockaddr_storage a{};
        socklen_t length = sizeof a;
        auto* at = reinterpret_cast<sockaddr*>(&a);
        // On failure ip and port are left as the caller set them.
        if ((local ? getsockname(fd_, at, &length) : getpeername(fd_, at, &length)) != 0) return;
        char text[INET6_ADDRSTRLEN] = "";
        if (a.ss_family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
            inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
            port = ntohs(v4->sin_port);
        } else if (a.ss_family == AF_INET6) {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    int fd_;
    SSL* ssl_;
    double writeSeconds_;
    double readDeadline_ = 0;
    size_t readBudget_ = 0;
    bool outOfBounds_ = false;
};

// cpp-httplib's request reading, routing and response writing, on streams
// this server gives it: it never listens or accepts itself.
class HttpEngine : public httplib::Server {
public:
    HttpEngine() {
        // The library ends a chunked response when its server socket is gone:
        // this engine has none, so it stands for one until the server stops.
        svr_sock_ = 0;
    }
    // From here on the library takes its server socket to be gone and ends chunked responses.
    void stopping() { svr_sock_ = INVALID_SOCKET; }
    bool serve(httplib::Stream& stream, bool lastRequest, bool& closed) {
        // lastRequest makes the library announce the close in its response, and closed comes back
        // true when the connection is not to be used again.
        return process_request(stream, lastRequest, closed, nullptr);
    }
};

WebRequest requestOf(const httplib::Request& req, bool tls) {
    WebRequest w;
    w.method = req.method;
    w.path = req.path;
    // WebRequest keeps one value per name, so of a repeated query name the value visited last
    // stays.
    for (const auto& [name, value] : req.params) w.query[name] = value;
    for (const auto& [name, value] : req.headers) {
        // Names are lowered here because headerField looks them up in lower case.
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        w.headers[lower] = value;
    }
    w.body = req.body;
    w.tls = tls;
    return w;
}

// The reason-phrase-free answer to a connection that is one too many: it is
// sent at once, without waiting, and the connection closed.
constexpr char BUSY_ANSWER[] =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 44\r\n"
    "Retry-After: 5\r\nConnection: close\r\n\r\nkorvel's page is busy: try again in a while\n";
}  // namespace

// Held by the WebServer and by each of its threads through shared pointers, so a thread that
// outlives the grace still finds it whole. The mutex guards connections, acceptEnded and stopped;
// the counters and stopping are atomic and are read without it.
struct WebServer::Shared {
    std::shared_ptr<WebApi> api;
    std::shared_ptr<WebState> state;
    WebServerOptions options;
    int listenFd = -1;
    int wakeFd = -1;
    int port = 0;
    SSL_CTX* tls = nullptr;
    // Its handlers hold weak pointers back to Shared: as Shared owns the engine, strong ones would
    // keep both alive for good.
    std::unique_ptr<HttpEngine> engine;

    mutable std::mutex mutex;
    std::condition_variable allEnded;
    std::set<int> connections;  // the sockets being served
    bool acceptEnded = false;
    std::atomic<bool> stopping{false};
    std::atomic<int> streams{0};
    std::atomic<long long> turnedAway{0};
    bool stopped = false;

    // Runs when the last thread and the WebServer have let go, so the descriptors cannot be closed
    // while the accept thread polls them.
    ~Shared() {
        if (listenFd >= 0) close(listenFd);
        if (wakeFd >= 0) close(wakeFd);
        if (tls) SSL_CTX_free(tls);
    }
};

namespace {
using Shared = WebServer::Shared;

// A thread of the server: the signals stay with the program's thread.
bool startThread(std::function<void()> run) {
    // A new thread inherits the mask of its maker, so all signals are blocked before it starts and
    // the old mask is restored afterwards. Blocking them inside the thread would leave a moment in
    // which it could be given one.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    bool started = true;
    try {
        // Detached, so nobody joins it: stop learns of its end through connections and
        // acceptEnded.
        std::thread(std::move(run)).detach();
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return started;
}

void fill(httplib::Response& res, const WebResponse& w) {
    res.status = w.status;
    for (const auto& [name, value] : w.headers) res.set_header(name, value);
    // A response without a type is sent without its body.
    if (!w.type.empty()) res.set_content(w.body, w.type.c_str());
}

void routeThrough(const std::shared_ptr<Shared>& shared, bool tls, const httplib::Request& req,
                  httplib::Response& res) {
    WebResponse w = shared->api->handle(requestOf(req, tls));
    if (!w.eventStream) {
        fill(res, w);
        return;
    }
    // The place is taken first and given back if there was none, so two requests at once cannot
    // both get the last one. With a limit of 2, the third sees 2, subtracts itself and is answered
    // 503.
    if (shared->streams.fetch_add(1) >= shared->options.maxEventStreams) {
        shared->streams.fetch_sub(1);
        WebResponse busy;
        busy.status = 503;
        busy.type = "text/plain; charset=utf-8";
        busy.body = "korvel's page has as many event streams open as it takes\n";
        busy.headers = w.headers;
        busy.headers.push_back({"Retry-After", "5"});
        fill(res, busy);
        return;
    }
    res.status = 200;
    for (const auto& [name, value] : w.headers) res.set_header(name, value);
    // Asks a proxy such as nginx not to hold the stream back in a buffer.
    res.set_header("X-Accel-Buffering", "no");
    // The provider is called again and again and may be copied by the library, so what it
    // remembers between calls lies behind shared pointers.
    auto first = std::make_shared<std::string>(w.body);
    auto after = std::make_shared<uint64_t>(w.streamAfter);
    std::weak_ptr<Shared> weak = shared;
    res.set_chunked_content_provider(
        "text/event-stream",
        [weak, first, after](size_t, httplib::DataSink& sink) {
            // The strong pointer is held for this call only; if Shared is gone or stopping,
            // returning false ends the response.
            std::shared_ptr<Shared> s = weak.lock();
            if (!s || s->stopping) return false;
            // The opening text from the API goes out first, in a call of its own, and is cleared
            // so that it is not sent twice.
            if (!first->empty()) {
                bool written = sink.write(first->data(), first->size());
                first->clear();
                return written;
            }
            bool behind = false;
            std::vector<WebEvent> events = s->state->eventsAfter(*after, STREAM_KEEP_ALIVE, behind);
            // Asked again because a stop may have come during the wait for events.
            if (s->stopping || s->state->closed()) return false;
            std::string out;
            if (behind) {
                // Too far behind: the page starts again from the whole line.
                std::string line = s->state->lineJson();
                out = "event: line\ndata: " + line + "\n\n";
            }
            for (const WebEvent& e : events) {
                // The empty line ends an event. An event named call with id 7 goes out as its
                // event, id and data lines and then the empty one, and 7 is where the next call
                // goes on from.
                out += "event: " + e.name + "\nid: " + std::to_string(e.id) + "\ndata: " + e.data + "\n\n";
                *after = e.id;
            }
            // A line that starts with a colon is a comment to the browser's event reader. Sending
            // it also brings to light a client that has gone, as the write then fails.
            if (out.empty()) out = ": alive\n\n";
            return sink.write(out.data(), out.size());
        },
        [weak](bool) {
            // Gives back the place taken above when the library is done with the stream, however
            // it ended.
            if (std::shared_ptr<Shared> s = weak.lock()) s->streams.fetch_sub(1);
        });
}

void endConnection(const std::shared_ptr<Shared>& shared, int fd, SSL* ssl) {
    // TLS ends while the socket is still open, because SSL_shutdown sends its closing message over
    // it. SSL_free leaves the socket open, as SSL_set_fd does not hand it over.
    if (ssl) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    {
        // Removal and close happen under one lock, the one stop holds while it shuts sockets down;
        // so it cannot hit a number that the system has already given to another file.
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->connections.erase(fd);
        ::close(fd);
    }
    shared->allEnded.notify_all();
}

void serveConnection(const std::shared_ptr<Shared>& shared, int fd) {
    const WebServerOptions& o = shared->options;
    SSL* ssl = nullptr;
    if (shared->tls) {
        ssl = SSL_new(shared->tls);
        if (!ssl || SSL_set_fd(ssl, fd) != 1) {
            endConnection(shared, fd, ssl);
            return;
        }
        // One deadline for the whole handshake, whatever the number of rounds it takes.
        const double deadline = monotonicSeconds() + o.requestSeconds;
        for (;;) {
            int r = SSL_accept(ssl);
            if (r == 1) break;
            int e = SSL_get_error(ssl, r);
            short wait = e == SSL_ERROR_WANT_READ ? POLLIN : e == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
            if (!wait || !waitFor(fd, wait, deadline)) {
                // After a failed handshake the SSL object is freed here and null passed on, since
                // SSL_shutdown must not be called on it.
                SSL_free(ssl);
                endConnection(shared, fd, nullptr);
                return;
            }
        }
    }
    ConnectionStream stream(fd, ssl, o.writeSeconds);
    // The first request's time runs from the connection: a client that
    // connects and sends a byte now and then holds it no longer.
    const double connected = monotonicSeconds();
    for (int n = 0; n < REQUESTS_PER_CONNECTION && !shared->stopping; ++n) {
        // With requestSeconds 10 and keepAliveSeconds 5, the first request must be read within 10
        // seconds of connected even if its first byte comes at 8. A later one has 5 seconds to
        // begin and then 10 from its first byte.
        double firstByte = n == 0 ? connected + o.requestSeconds : monotonicSeconds() + o.keepAliveSeconds;
        if (!stream.byteComes(firstByte)) break;
        stream.beginRequest((n == 0 ? connected : monotonicSeconds()) + o.requestSeconds, o.requestBytes);
        bool closed = false;
        bool last = n + 1 == REQUESTS_PER_CONNECTION;
        // After a read that ran out of bounds, the rest of the request may still be on its way and
        // would be taken for the next one, so the connection ends.
        if (!shared->engine->serve(stream, last, closed) || closed || stream.outOfBounds()) break;
    }
    endConnection(shared, fd, ssl);
}

void turnAway(Shared& shared, int fd) {
    shared.turnedAway.fetch_add(1);
    // Over TLS there has been no handshake yet, so plain text would mean nothing to the client and
    // the connection is just closed.
    if (!shared.tls) {
        // This runs on the accept thread, so it must not wait for the client. The size leaves out
        // the terminating zero.
        ssize_t ignored = ::send(fd, BUSY_ANSWER, sizeof BUSY_ANSWER - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        (void)ignored;
    }
    ::close(fd);
}

void acceptLoop(const std::shared_ptr<Shared>& shared) {
    for (;;) {
        pollfd p[2] = {{shared->listenFd, POLLIN, 0}, {shared->wakeFd, POLLIN, 0}};
        // No time-out is needed: stop writes to wakeFd, which is never read here and therefore
        // stays readable for every later poll.
        int ready = poll(p, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || shared->stopping || (p[1].revents & POLLIN)) break;
        // The listening socket does not block either: a client that has gone between poll and
        // accept4 gives an error and not a wait. The flags are given again because Linux does not
        // pass them on to the accepted socket.
        int fd = accept4(shared->listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // Out of descriptors: the connection waits in the queue until one is free.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                pollfd wake{shared->wakeFd, POLLIN, 0};
                // The waiting connection keeps the listening socket readable, so going straight
                // back would spin. The pause of 100 ms ends early on a stop.
                poll(&wake, 1, 100);
            }
            continue;
        }
        int on = 1;
        // Small writes such as single events go out at once instead of being held to be joined
        // with later ones.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        bool serve;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            serve = static_cast<int>(shared->connections.size()) < shared->options.maxConnections;
            // Entered before its thread exists, so that the count is right for the next connection
            // and stop finds the socket to shut it down.
            if (serve) shared->connections.insert(fd);
        }
        if (!serve) {
            turnAway(*shared, fd);
            continue;
        }
        if (!startThread([shared, fd] { serveConnection(shared, fd); })) {
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                // Taken out again before turnAway closes it, so no closed number is left in the
                // set.
                shared->connections.erase(fd);
            }
            turnAway(*shared, fd);
        }
    }
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        // Set under the mutex, so that the change cannot slip in between stop's test and its wait
        // and leave the wake-up unheard.
        shared->acceptEnded = true;
    }
    shared->allEnded.notify_all();
}

int listenOn(const ListenAddress& address, std::string& why, int& port) {
    sockaddr_storage a{};
    socklen_t length;
    if (address.ipv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(address.port));
        inet_pton(AF_INET6, address.host.c_str(), &v6->sin6_addr);
        length = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(address.port));
        std::string host = address.host == "localhost" ? "127.0.0.1" : address.host;
        inet_pton(AF_INET, host.c_str(), &v4->sin_addr);
        length = sizeof *v4;
    }
    int fd = ::socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    int on = 1;
    // Lets a restarted program bind again while connections of the previous run are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Keeps an IPv6 address to IPv6; otherwise listening on :: could take in IPv4 clients as well.
    if (address.ipv6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0 || listen(fd, 64) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    // The port is read back because asking for port 0 lets the system choose one.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    return fd;
}

SSL_CTX* tlsContext(const WebServerOptions& o, std::string& why) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        why = sslError();
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Partial writes let SSL_write return after a piece, which write in ConnectionStream counts
    // up; the second mode allows a repeated write from another buffer address.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // The certificate is loaded before the key, because the last test compares the two. Each
    // failure sets why and falls through to the common release below; success returns from the
    // final branch.
    if (SSL_CTX_use_certificate_chain_file(ctx, o.tlsCertFile.c_str()) != 1) {
        why = "tls-cert-file " + o.tlsCertFile + ": " + sslError();
    } else if (SSL_CTX_use_PrivateKey_file(ctx, o.tlsKeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        why = "tls-key-file " + o.tlsKeyFile + ": " + sslError();
    } else if (SSL_CTX_check_private_key(ctx) != 1) {
        why = "tls-key-file " + o.tlsKeyFile + " is not the key of tls-cert-file " + o.tlsCertFile;
    } else {
        return ctx;
    }
    SSL_CTX_free(ctx);
    return nullptr;
}
}  // namespace

std::shared_ptr<WebServer> WebServer::start(std::shared_ptr<WebApi> api, std::shared_ptr<WebState> state,
                                            const WebServerOptions& options, std::string& problem) {
    auto shared = std::make_shared<Shared>();
    shared->api = std::move(api);
    shared->state = std::move(state);
    shared->options = options;
    // An IPv6 host is put in brackets to set its colons apart from the port's, as in [::1]:8080.
    std::string where = options.address.ipv6 ? "[" + options.address.host + "]:" + std::to_string(options.address.port)
                                             : options.address.host + ":" + std::to_string(options.address.port);
    std::string why;
    // The certificate is loaded before the port is opened, so a bad file leaves nothing listening.
    // On each early return Shared's destructor releases what has been opened so far.
    if (!options.tlsCertFile.empty()) {
        shared->tls = tlsContext(options, why);
        if (!shared->tls) {
            problem = "korvel: web: " + why;
            return nullptr;
        }
    }
    shared->listenFd = listenOn(options.address, why, shared->port);
    if (shared->listenFd < 0) {
        problem = "korvel: web: cannot listen on " + where + ": " + why;
        return nullptr;
    }
    shared->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::weak_ptr<Shared> weak = shared;
    // The engine is set up completely before the accept thread starts, as that thread may serve a
    // request at once.
    shared->engine = std::make_unique<HttpEngine>();
    HttpEngine& engine = *shared->engine;
    engine.set_payload_max_length(options.requestBytes);
    engine.set_keep_alive_max_count(REQUESTS_PER_CONNECTION);
    engine.set_keep_alive_timeout(static_cast<time_t>(options.keepAliveSeconds));
    bool tls = shared->tls != nullptr;
    auto handler = [weak, tls](const httplib::Request& req, httplib::Response& res) {
        if (auto s = weak.lock()) routeThrough(s, tls, req, res);
    };
    // Every path goes to the one handler, so which paths exist is for WebApi to decide.
    const std::string any = "/.*";
    engine.Get(any, handler).Post(any, handler).Put(any, handler).Patch(any, handler).Delete(any, handler);
    engine.Options(any, handler);
    // What the library answers by itself (a request it cannot read, a URI
    // too long) carries the same headers as every other answer.
    engine.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        for (const auto& [name, value] : securityHeaders()) res.set_header(name, value);
        // A body that is already there, such as the API's own explanation, is kept.
        if (res.body.empty())
            res.set_content("korvel: the request was refused (" + std::to_string(res.status) + ")\n",
                            "text/plain; charset=utf-8");
    });
    if (!startThread([shared] { acceptLoop(shared); })) {
        problem = "korvel: web: no thread could be had to serve the page";
        return nullptr;
    }
    return std::shared_ptr<WebServer>(new WebServer(shared));
}

WebServer::~WebServer() { stop(0); }

int WebServer::port() const { return shared_->port; }

int WebServer::active() const {
    // A count for this moment only: connections may come and go as soon as the lock is released.
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return static_cast<int>(shared_->connections.size());
}

long long WebServer::turnedAway() const { return shared_->turnedAway.load(); }

void WebServer::stop(double grace) {
    Shared& s = *shared_;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // A later call returns at once and does not wait, even if the first one is still waiting.
        if (s.stopped) return;
        s.stopped = true;
    }
    // Set before the wake-up and the shutdowns, so that threads roused by them find it and leave
    // their loops.
    s.stopping = true;
    s.engine->stopping();
    uint64_t one = 1;
    ssize_t ignored = ::write(s.wakeFd, &one, sizeof one);
    (void)ignored;
    s.state->close();
    std::unique_lock<std::mutex> lock(s.mutex);
    // Shut down and not closed, because the descriptor belongs to its thread, which closes it in
    // endConnection. The shutdown makes that thread's waiting polls and reads return.
    for (int fd : s.connections) shutdown(fd, SHUT_RDWR);
    // The wait releases the mutex, which the ending threads need to take themselves out. With a
    // grace of 0 the condition is looked at once; threads that are still busy then finish on their
    // own, holding Shared.
    s.allEnded.wait_for(lock, std::chrono::duration<double>(grace),
                        [&] { return s.acceptEnded && s.connections.empty(); });
}
