// The web page's HTTP server: its own listening socket, a thread that
// accepts and a thread for each connection being served, HTTP read and
// written by cpp-httplib, TLS by OpenSSL. Everything is bounded: the
// connections served at once (one more is told the page is busy and
// closed), a request's size and the time it may take to come, the time a
// write may wait for the client. The threads sleep in poll() until a
// connection, a request or an event comes, and never call into the program.
#pragma once

#include <memory>
#include <string>

#include "platform/settings/listen_address.h"
#include "platform/web/web_api.h"
#include "platform/web/web_state.h"

struct WebServerOptions {
    ListenAddress address;
    std::string tlsCertFile, tlsKeyFile;  // both set: HTTPS
    int maxConnections = 16;
    int maxEventStreams = 8;      // event streams open at once, within maxConnections
    double requestSeconds = 10;   // for a request's head and body to come, from its first byte
    double keepAliveSeconds = 5;  // for the next request on a connection
    double writeSeconds = 10;     // for a write to be taken by the client
    size_t requestBytes = 20480;  // a request's head and body together
};

class WebServer {
public:
    // Listens and starts accepting; nullptr, with one line in `problem`
    // ("korvel: web: 127.0.0.1:8080: Address already in use"), when it cannot.
    static std::shared_ptr<WebServer> start(std::shared_ptr<WebApi> api, std::shared_ptr<WebState> state,
                                            const WebServerOptions& options, std::string& problem);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // The port listened on (the one given, or the system's choice for 0).
    int port() const;
    // Stops accepting, ends every connection and waits up to `grace`
    // seconds for their threads; once.
    void stop(double grace);
    // Connections being served now, and those turned away as too many.
    int active() const;
    long long turnedAway() const;

    struct Shared;

private:
    explicit WebServer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
};
