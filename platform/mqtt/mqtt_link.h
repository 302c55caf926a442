// The link to a message broker, an outlet of the feed: what the program
// tells of its calls and of the line, published on a thread of its own so
// that the monitoring loop never waits for the network. A broker that is
// down, slow or gone costs the line nothing: messages wait in a bounded
// queue (platform/mqtt/mqtt_queue.h), the link reconnects with growing
// pauses. Each trouble with the broker is said once when it begins (a
// broker that cannot be reached or is lost, a refused login, a failed TLS
// handshake, an unknown host), however often the link tries again, and its
// end once the broker has taken a connection again; a problem the user
// must fix is said again at the end while it stands.
//
// The library is handed a message only while fewer than IN_FLIGHT_LIMIT it
// was handed wait for the broker's receipt, so what it holds stays bounded
// however slow the broker; everything else waits in the link's own queue,
// under its rules. The thread sleeps until a message is due or the
// keep-alive's sign of life is: an idle line costs it one wake-up a
// keep-alive interval.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/feed/command_inbox.h"
#include "platform/feed/outlet.h"
#include "platform/mqtt/mqtt_feed.h"
#include "platform/mqtt/mqtt_queue.h"

struct mosquitto;
struct MqttSettings;

class MqttLink : public Outlet, public std::enable_shared_from_this<MqttLink> {
public:
    struct Options {
        std::string host;
        int port = 1883;
        std::string topic = "korvel";
        std::string clientId;
        std::string username;  // "" : no login
        std::string password;
        // Read by the link's own thread before it connects, never by the
        // monitoring one: a file that is slow to read holds up no call.
        std::string passwordFile;
        std::string tlsCaFile;  // "" : no TLS
        bool homeAssistant = false;
        MqttExtras extras;  // what discovery announces beside the line
        // Where the commands taken from the command topics go, held as long
        // as the thread; nullptr takes none (no topic is subscribed).
        std::shared_ptr<CommandInbox> commands;
        int keepalive = 60;
        // The pauses between attempts to connect: the first, doubling up to the last.
        double firstPause = 1, longestPause = 60;
    };
    // At most this many messages handed to the library wait for the broker's receipt.
    static constexpr size_t IN_FLIGHT_LIMIT = 20;

    // Starts the network thread, which connects at once; returns at once.
    // The thread holds the link until it ends, which is after the finish: a
    // thread still held in a connection attempt past the grace keeps what
    // it uses to itself, so the owner may let go of the link at any time
    // after it.
    static std::shared_ptr<MqttLink> start(const Options& options);
    ~MqttLink() override;
    MqttLink(const MqttLink&) = delete;
    MqttLink& operator=(const MqttLink&) = delete;

    // Never wait for the network.
    void call(const dos::CallReport& call);
    void ringing(bool ringing);
    void lineState(const dos::LineState& state);

    // The outlet: the ringing, each call that has ended and the line's
    // state are published; the caller and the screening are not. A
    // command's refusal is said at the next tend, a line each.
    void take(const FeedEvent& event) override;
    bool wantsLineState() const override { return true; }
    // A trouble's beginning is a warning, its end a notice.
    std::vector<OutletNotice> tendNotices() override;
    void wakeWith(const std::shared_ptr<OutletNews>& news) override;
    // The last messages (ringing OFF, status offline) are queued.
    void beginFinish() override;
    // The broker is given up to `seconds` to take what is still on its way,
    // then the link disconnects; a link waiting out a pause between
    // attempts ends at once. A thread held in a connection attempt is
    // waited for half a second more at most, and then left to the
    // process's end.
    void awaitFinish(double seconds) override;
    // Both, for a link used on its own. Each step is taken once: a second
    // finish returns at once.
    void finish(double graceSeconds);

    // The next line to say now: "korvel: MQTT: ...\n"; "" when there is
    // none new.
    std::string takeNotice();
    // For the end of the program: the problem that stands, the calls dropped
    // from the queue, messages not sent, and a broker never reached; ""
    // when all went well.
    std::string endReport() const override;

    // For the tests: the calls dropped from the queue so far, what waits
    // in the queue and what the library holds unacknowledged, and the wait
    // (at most `seconds`) for a notice, for the broker's acceptance or for
    // the library to hold that many.
    size_t dropped() const;
    size_t waiting() const;
    size_t inFlight() const;
    std::string waitForNotice(double seconds);
    bool waitConnected(double seconds);
    bool waitInFlight(size_t count, double seconds);
    // And for the broker's receipt of everything told so far.
    bool waitDelivered(double seconds);
    // And the wait for the thread to sleep connected with nothing to send:
    // how long that sleep lasts at most, in seconds; -1 when it did not
    // come to sleep so within `seconds`.
    double waitAsleep(double seconds);
    // Also for the tests: the pause between attempts cut short once.
    void retryNow();

private:
    explicit MqttLink(const Options& options);
    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onLog(mosquitto*, void* self, int level, const char* text);
    static void onMessage(mosquitto*, void* self, const struct mosquitto_message* message);

    // What stands between the link and the broker, as said to the user.
    enum class Trouble { NONE, UNREACHABLE, REFUSED, TLS, UNKNOWN_HOST };
    // How one connection ended.
    struct SessionEnd {
        bool accepted = false;  // the broker had accepted it
        int rc = 0;             // the library's code, MOSQ_ERR_SUCCESS for a clean end
        std::string reason;     // in words, "" for a clean end
    };

    void run();
    bool setUp();
    SessionEnd session();
    void handOver();                                             // m_ held
    void enqueue(const MqttMessages& messages);                  // m_ held
    void say(dos::NoticeLevel level, const std::string& line);   // m_ held
    void noteProblem(const std::string& what);                   // m_ held
    void noteTrouble(Trouble trouble, const std::string& what);  // m_ held
    void noteFailure(int rc, const std::string& reason);         // m_ held
    std::string where() const;

    Options options_;
    mosquitto* mosq_ = nullptr;
    int wakeFd_ = -1;

    mutable std::mutex m_;
    std::condition_variable changed_;
    MqttFeed feed_;
    MqttQueue queue_;               // not yet handed to the library
    std::set<int> unacknowledged_;  // handed over, the broker's receipt still due
    bool connected_ = false;        // the broker accepted the connection
    bool everConnected_ = false;
    std::string lastFailure_;  // why the latest attempt to connect failed
    std::string lastLogError_;
    std::string problem_;            // the problem the user must fix that stands, for the end
    bool problemIsTrouble_ = false;  // it is the trouble, which the broker's acceptance ends
    Trouble trouble_ = Trouble::NONE;
    std::deque<OutletNotice> toSay_;
    std::shared_ptr<OutletNews> news_;
    bool finishing_ = false;
    bool awaited_ = false;  // the finish was waited for (the program's thread's own)
    bool retryNow_ = false;
    double finishDeadline_ = 0;  // monotonic seconds
    bool stopped_ = false;       // the thread has ended
    double pause_ = 1;
    double sleepingFor_ = -1;            // the thread's wait on its connection, while it waits
    std::vector<std::string> refusals_;  // commands refused, to be said at the next tend
    size_t refusalsUnsaid_ = 0;          // refused beyond what refusals_ keeps
};

// The link korvel.conf's [mqtt] asks for, started; nullptr when it names no
// host. Its password file is read on the link's thread: one that cannot be
// read is the link's problem, said as its others are ("korvel: MQTT: ...")
// and never with the password.
// With `commands`, and [mqtt] commands on, the commands it takes go there.
std::shared_ptr<MqttLink> openMqttLink(const MqttSettings& settings, const MqttExtras& extras = {},
                                       std::shared_ptr<CommandInbox> commands = nullptr);
// The outlet of the real machine: that link; nullptr for no host.
std::shared_ptr<Outlet> mqttOutlet(const MqttSettings& settings, const MqttExtras& extras = {},
                                   std::shared_ptr<CommandInbox> commands = nullptr);
