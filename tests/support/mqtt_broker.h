// A real message broker for the tests: Debian's mosquitto on a free
// loopback port, with a configuration of its own (no persistence, a
// password file when asked for), stopped with the test whatever happens;
// and a reader that subscribes to everything and keeps what arrives.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mqtt/mqtt_feed.h"

struct mosquitto;

class MqttBroker {
public:
    // In `dir`; with a user, only that user with that password may log in.
    explicit MqttBroker(const std::string& dir, const std::string& user = "", const std::string& password = "");
    ~MqttBroker();
    int port() const { return port_; }
    // Started (again, on the same port) and accepting connections; false
    // when it could not be had within a few seconds.
    bool start();
    // Killed at once, as a crash would end it.
    void kill();
    // Stopped, as a broker that hangs: its connections stay open, and it
    // reads nothing and answers nothing until it goes on.
    void pause();
    void resume();

private:
    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

class MqttReader {
public:
    // Subscribed to every topic of the broker on `port` once this returns.
    explicit MqttReader(int port, const std::string& user = "", const std::string& password = "");
    ~MqttReader();
    bool subscribed() const { return subscribed_; }
    // Waits until what has arrived satisfies `done`, at most `seconds` of
    // real time; true when it did.
    bool waitFor(const std::function<bool(const MqttMessages&)>& done, double seconds = 5);
    MqttMessages received();

private:
    static void onMessage(mosquitto*, void* self, const struct mosquitto_message* message);
    static void onSubscribe(mosquitto*, void* self, int, int, const int*);
    mosquitto* mosq_ = nullptr;
    std::mutex m_;
    std::condition_variable arrived_;
    MqttMessages messages_;
    bool subscribed_ = false;
};

// The payloads that arrived on a topic, in order.
std::vector<std::string> payloadsOf(const MqttMessages& messages, const std::string& topic);
