// korvel.conf: the settings of what the Linux program adds to its DOS model
// (which device is each COM port, the call command, the modem's words, the
// service, MQTT, the call history, the web page). TOLVERN.CFG stays the program's own configuration; these
// settings belong to the machine. The program reaches its part of them
// (dos::MachineSettings) through the DOS-model API; the rest is read only by
// the backends.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/dos.h"

struct MqttSettings {
    std::string host;  // "" : MQTT is off
    int port = 1883;
    std::string topic = "korvel";  // the prefix of every topic
    std::string clientId;          // "korvel-" + the host name when not set
    std::string username;          // "" : no login
    std::string passwordFile;      // a file holding the password, which no setting ever holds itself
    std::string tlsCaFile;         // set: TLS with this CA, the broker's host name checked
    bool homeAssistant = false;    // publish discovery messages
    bool commands = false;         // take commands on the command topics (PREFIX/block/set)
    int keepalive = 60;            // seconds
};

struct HistorySettings {
    // The call history's SQLite file; "" turns the history off. Until a
    // file sets it, calls.sqlite in a service's $STATE_DIRECTORY, else
    // $XDG_STATE_HOME/korvel/calls.sqlite (~/.local/state/korvel/calls.sqlite),
    // or "" without a home.
    std::string database;
};

struct NcidSettings {
    // Where NCID clients connect, "HOST:PORT" ("127.0.0.1:3333",
    // "[::1]:3333", "0.0.0.0:3333"); "" turns the server off.
    std::string listen;
};

// The local web page of the line (docs/web.md).
struct WebSettings {
    std::string listen;           // "HOST:PORT"; "" : no web page
    std::string user = "korvel";  // the login's user name, with password-file
    std::string passwordFile;     // a file holding the login's password; needed off the loopback
    std::string tlsCertFile;      // set with tlsKeyFile: HTTPS with this certificate
    std::string tlsKeyFile;
    int maxConnections = 16;  // served at once; one more is told "busy" and closed
};

struct KorvelConf {
    dos::MachineSettings machine;  // what the program itself acts on
    // COM1..COM4: a device path, "sim:FILE" for a simulated line, or "" for
    // the machine's n-th serial port.
    std::array<std::string, 4> ports;
    std::string simLineLog;   // a file a simulated line adds its events to; "" for none
    std::string callCommand;  // a program started for each call; "" for none
    std::string wordsLog;     // a file the modem's words are added to; "" for none
    MqttSettings mqtt;
    HistorySettings history;
    NcidSettings ncid;
    WebSettings web;
};

// Where a setting's value came from.
struct SettingOrigin {
    enum Kind { DEFAULT, FILE, ENVIRONMENT } kind = DEFAULT;
    std::string where;  // FILE: "PATH:LINE"; ENVIRONMENT: the variable's name
    // "default", "PATH:LINE" or "environment NAME".
    std::string text() const;
};

// What is wrong with a file or a value. Thrown when it cannot be used (the
// program writes the message and ends with exit code 1); kept as a warning
// when it can be passed by.
struct ConfProblem {
    std::string message;       // one line: "korvel: PATH:LINE:COLUMN: what is wrong"
    int line = 0, column = 0;  // 0 when the problem has no place in the text
    std::string what;          // what is wrong, without the place
};

struct LoadedConf {
    KorvelConf conf;
    std::string file;  // the file read; "" when none was found
    // Every place looked at, in order, for --settings to tell when none was found.
    std::vector<std::string> lookedAt;
    std::map<std::string, SettingOrigin> origins;  // by "section.key"; a setting not here has its default
    std::vector<ConfProblem> warnings;             // each an unknown key or section, which is passed by

    SettingOrigin origin(const std::string& section, const std::string& key) const;
};

// The environment as the loader sees it: the value of a variable, or nullptr.
using Environment = const char* (*)(const char*);

// The places korvel.conf is looked for, first found wins: the file that
// KORVEL_CONF names; korvel.conf in the current directory;
// $XDG_CONFIG_HOME/korvel/korvel.conf (~/.config/korvel/korvel.conf);
// /etc/korvel/korvel.conf.
std::vector<std::string> confPlaces(Environment environment);
// Finds, reads and checks korvel.conf, then puts the environment's
// variables (KORVEL_COMn, KORVEL_ON_CALL) over it. Throws ConfProblem.
LoadedConf loadKorvelConf(Environment environment);
// Reads the text of a korvel.conf named `file` (for messages), the
// environment put over it. lineOf maps the text's line numbers to the lines
// the messages name (a scenario's own lines); without it they are the same.
LoadedConf readKorvelConf(const std::string& text, const std::string& file, Environment environment,
                          const std::vector<int>& lineOf = {});
// Every default, the environment put over them.
LoadedConf defaultKorvelConf(Environment environment);

// korvel --settings: every setting with its value and where it came from,
// as TOML that reads back as korvel.conf.
std::string settingsReport(const LoadedConf& loaded);

// The settings of this run. Until a run installs its own, the defaults with
// the environment put over them, read afresh on each call (the reference
// holds until the next call).
const LoadedConf& installedConf();
inline const KorvelConf& korvelConf() { return installedConf().conf; }
void installConf(const LoadedConf& loaded);
void removeInstalledConf();
