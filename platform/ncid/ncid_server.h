// korvel's NCID server: clients connect over TCP and are sent the lines of
// the calls (platform/ncid/ncid_lines.h) as the program hands them over.
// It runs on a thread of its own, and nothing the program calls waits for a
// client: a line handed over is queued and the thread woken through an
// eventfd.
//
// It is bounded throughout. At most `maxClients` are served at once; one
// more is told so in one line and let go. Every socket is non-blocking and
// every client has an output buffer of at most `outputLimit` bytes: a
// client that falls that far behind (slow, stuck, never reading) is let go,
// never waited for, and the others go on getting their lines. A client's
// line longer than `inputLimit` lets it go too. The thread sleeps in one
// poll until a client or the program has something for it; it wakes by
// the clock only while a new client's start-up waits for its HELLO lines.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class NcidServer {
public:
    // The call history's lines for a client that asks for it (CIDLOG: and
    // HUPLOG: lines, oldest first), or nothing when there is no history.
    using History = std::function<std::optional<std::vector<std::string>>()>;

    struct Options {
        std::string host = "127.0.0.1";
        std::string port = "3333";  // "0": any free port (the tests')
        size_t maxClients = 50;
        size_t outputLimit = 256 * 1024;          // bytes a client may fall behind
        size_t inputLimit = 1024;                 // the longest line a client may send
        double helloSeconds = 0.5;                // how long a new client may send its HELLO lines
        int sendBuffer = 0;                       // each connection's socket buffer in bytes; 0 for the system's
        std::vector<std::string> startupOptions;  // the OPT: lines' words
        History history;                          // empty: there is no history
    };

    // Listens and starts the thread; nullptr when it cannot listen, with
    // `problem` saying why ("korvel: NCID: cannot listen on ...").
    static std::unique_ptr<NcidServer> start(const Options& options, std::string& problem);
    // Ends the thread and closes every connection.
    ~NcidServer();
    NcidServer(const NcidServer&) = delete;
    NcidServer& operator=(const NcidServer&) = delete;

    // Lines for every client, each ending in '\n'; returns at once. A client
    // still in its start-up gets them after it.
    void send(const std::vector<std::string>& lines);
    // The end: what each client is owed goes out as far as its socket
    // takes it without waiting, and every connection is closed. Once.
    void finish();

    // What went wrong for the end of the program: clients let go for
    // falling behind, and turned away; "" when there was nothing.
    std::string endReport() const;

    // For the tests: the port listened on, the clients served now, those
    // let go for falling behind and those turned away so far, and a wait
    // (at most `seconds`) for that many served.
    int port() const { return port_; }
    size_t clients() const;
    size_t droppedBehind() const;
    size_t refused() const;
    bool waitClients(size_t count, double seconds) const;

private:
    struct Client;
    NcidServer(const Options& options, std::vector<int> listeners);
    void run();
    void accept(int listener);
    void startUp(Client& client);
    void deliver(const std::vector<std::string>& lines);
    bool queue(Client& client, const std::string& text);
    bool flush(Client& client);
    bool readFrom(Client& client);
    // Closes the clients let go in this turn of the thread.
    void sweep();

    Options options_;
    std::vector<int> listeners_;
    int wakeFd_ = -1;
    int port_ = 0;
    std::vector<Client> clients_;                                // the thread's own
    std::chrono::steady_clock::time_point acceptPausedUntil_{};  // the thread's own

    mutable std::mutex m_;
    std::vector<std::string> inbox_;  // handed over, not yet queued
    size_t inboxDropped_ = 0;
    bool stopping_ = false;
    std::atomic<size_t> served_{0}, droppedBehind_{0}, refused_{0};
    std::thread thread_;
    bool finished_ = false;
};
