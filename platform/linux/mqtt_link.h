// The link to a message broker: what the program tells of its calls and of
// the line, published on a thread of its own so that the monitoring loop
// never waits for the network. A broker that is down, slow or gone costs
// the line nothing: messages wait in a bounded queue, the link reconnects
// with growing pauses, and a problem the user must fix (a refused login, a
// failed TLS handshake, an unknown host) is said once and at the end.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/dos.h"
#include "platform/mqtt/mqtt_feed.h"

struct mosquitto;

class MqttLink : public std::enable_shared_from_this<MqttLink> {
public:
    struct Options {
        std::string host;
        int port = 1883;
        std::string topic = "korvel";
        std::string clientId;
        std::string username;  // "" : no login
        std::string password;
        std::string tlsCaFile;  // "" : no TLS
        bool homeAssistant = false;
        int keepalive = 60;
        // The pauses between attempts to connect: the first, doubling up to the last.
        double firstPause = 1, longestPause = 60;
    };
    // At most this many messages wait for the broker; a newer one pushes
    // out the oldest.
    static constexpr size_t QUEUE_LIMIT = 1000;

    // Starts the network thread, which connects at once; returns at once.
    // The thread holds the link until it ends, which is after finish(): a
    // thread still held in a connection attempt past the grace keeps what
    // it uses to itself, so the owner may let go of the link at any time
    // after finish().
    static std::shared_ptr<MqttLink> start(const Options& options);
    ~MqttLink();
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    // Never wait for the network.
    void call(const dos::CallReport& call);
    void ringing(bool ringing);
    void lineState(const dos::LineState& state);

    // The end of the program: the last messages (ringing OFF, status
    // offline) are sent, and the broker is given up to `graceSeconds` to
    // take what is still on its way before the link disconnects. A link
    // waiting out a pause between attempts ends at once.
    void finish(double graceSeconds);

    // A problem to say now, once: "korvel: MQTT: ...\n"; "" when there is
    // none new.
    std::string takeNotice();
    // For the end of the program: the problem again, the messages dropped
    // from the queue, and a broker never reached; "" when all went well.
    std::string endReport() const;

    // For the tests: the messages dropped from the queue so far, and the
    // wait (at most `seconds`) for a notice or for the broker's acceptance.
    size_t dropped() const;
    std::string waitForNotice(double seconds);
    bool waitConnected(double seconds);
    // Also for the tests: the pause between attempts cut short once.
    void retryNow();

private:
    explicit MqttLink(const Options& options);
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onLog(mosquitto*, void* self, int level, const char* text);

    void run();
    bool setUp();
    void session();
    void enqueue(const MqttMessages& messages);  // m_ held
    void wake();
    void noteProblem(const std::string& what);            // m_ held
    void noteFailure(int rc, const std::string& reason);  // m_ held
    std::string where() const;

    Options options_;
    mosquitto* mosq_ = nullptr;
    int wakeFd_ = -1;

    mutable std::mutex m_;
    std::condition_variable changed_;
    MqttFeed feed_;
    std::deque<MqttMessage> queue_;  // not yet handed to the library
    size_t dropped_ = 0;
    std::set<int> unacknowledged_;  // handed over, the broker's receipt still due
    bool connected_ = false;        // the broker accepted the connection
    bool everConnected_ = false;
    std::string lastFailure_;  // why the latest attempt to connect failed
    std::string lastLogError_;
    std::string problem_;
    bool problemToSay_ = false;
    bool finishing_ = false;
    bool retryNow_ = false;
    double finishDeadline_ = 0;  // monotonic seconds
    bool stopped_ = false;       // the thread has ended
    double pause_ = 1;
    bool started_ = false;
};

struct MqttSettings;

// The link korvel.conf's [mqtt] asks for, started; nullptr when it names no
// host, or when its password file cannot be read, which `problem` then
// says ("korvel: MQTT: ...\n") without the password.
std::shared_ptr<MqttLink> openMqttLink(const MqttSettings& settings, std::string& problem);
