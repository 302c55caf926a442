#include "platform/settings/settings_registry.h"

#include <sstream>

#include <toml++/toml.h>

#include "platform/settings/listen_address.h"

namespace {
using TextField = std::function<std::string&(KorvelConf&)>;
using FlagField = bool& (*)(KorvelConf&);
using NumberField = int& (*)(KorvelConf&);

std::string noCheck(const std::string&) { return ""; }

SettingEntry text(const std::string& section, const std::string& key, const std::string& help, TextField field,
                  std::function<std::string(const std::string&)> check = noCheck, const std::string& environment = "") {
    SettingEntry e;
    e.section = section;
    e.key = key;
    e.kind = SettingKind::TEXT;
    e.help = help;
    e.environment = environment;
    e.get = [field](const KorvelConf& c) { return SettingValue(field(const_cast<KorvelConf&>(c))); };
    e.set = [field = std::move(field)](KorvelConf& c, const SettingValue& v) { field(c) = std::get<std::string>(v); };
    e.check = std::move(check);
    return e;
}

SettingEntry flag(const std::string& section, const std::string& key, const std::string& help, FlagField field) {
    SettingEntry e;
    e.section = section;
    e.key = key;
    e.kind = SettingKind::FLAG;
    e.help = help;
    e.get = [field](const KorvelConf& c) { return SettingValue(field(const_cast<KorvelConf&>(c))); };
    e.set = [field](KorvelConf& c, const SettingValue& v) { field(c) = std::get<bool>(v); };
    return e;
}

SettingEntry number(const std::string& section, const std::string& key, const std::string& help, NumberField field,
                    long long minimum, long long maximum) {
    SettingEntry e;
    e.section = section;
    e.key = key;
    e.kind = SettingKind::NUMBER;
    e.help = help;
    e.minimum = minimum;
    e.maximum = maximum;
    e.get = [field](const KorvelConf& c) {
        return SettingValue(static_cast<long long>(field(const_cast<KorvelConf&>(c))));
    };
    e.set = [field](KorvelConf& c, const SettingValue& v) { field(c) = static_cast<int>(std::get<long long>(v)); };
    return e;
}

SettingEntry choice(const std::string& section, const std::string& key, const std::string& help,
                    std::vector<std::string> choices, std::function<std::string(const KorvelConf&)> get,
                    std::function<void(KorvelConf&, const std::string&)> set) {
    SettingEntry e;
    e.section = section;
    e.key = key;
    e.kind = SettingKind::CHOICE;
    e.help = help;
    e.choices = std::move(choices);
    e.get = [get = std::move(get)](const KorvelConf& c) { return SettingValue(get(c)); };
    e.set = [set = std::move(set)](KorvelConf& c, const SettingValue& v) { set(c, std::get<std::string>(v)); };
    return e;
}

bool hasControlBytes(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// A command sent to the modem: it begins with AT, and only printable ASCII reaches the modem.
std::string modemCommandCheck(const std::string& value) {
    if (value.empty()) return "";
    for (unsigned char c : value)
        if (c < 0x20 || c > 0x7E) return "must hold printable ASCII only";
    if (value.size() < 2 || (value[0] != 'A' && value[0] != 'a') || (value[1] != 'T' && value[1] != 't'))
        return "must be a modem command beginning with AT";
    return "";
}

std::string portCheck(const std::string& value) {
    if (value == "sim:") return "names no scenario file after sim:";
    return "";
}

std::string notEmpty(const std::string& value) { return value.empty() ? "must not be empty" : ""; }

// A topic prefix is published to, and a published topic holds no wildcards.
std::string topicCheck(const std::string& value) {
    if (value.empty()) return "must not be empty";
    if (value.find_first_of("+#") != std::string::npos) return "must hold neither + nor #";
    return "";
}

// A country calling code: one to three digits, the first not 0.
std::string countryCheck(const std::string& value) {
    if (value.empty()) return "";
    bool digits = value.size() <= 3 && value[0] != '0';
    for (char c : value) digits = digits && c >= '0' && c <= '9';
    return digits ? "" : "must be a country calling code of one to three digits (\"1\", \"44\"), or \"\"";
}

std::string listenCheck(const std::string& value) {
    if (value.empty()) return "";
    ListenAddress address;
    std::string why;
    return parseListenAddress(value, address, why) ? "" : why;
}

// The user name of an HTTP basic login may hold no colon.
std::string userCheck(const std::string& value) {
    if (value.empty()) return "must not be empty";
    return value.find(':') == std::string::npos ? "" : "must not hold a colon";
}

const char* const PORT_NUMBERS[] = {"first", "second", "third", "fourth"};

// RingSource as its setting's words, in the order of the enumeration.
const std::vector<std::string> RING_SOURCES = {"indicator", "words", "auto"};
// ScreeningMode and ScreeningAction as their settings' words, in the order of the enumerations.
const std::vector<std::string> SCREENING_MODES = {"off", "block-listed", "allow-listed-only", "log-only"};
const std::vector<std::string> SCREENING_ACTIONS = {"hang-up", "answer-tone"};

std::vector<SettingEntry> buildEntries() {
    std::vector<SettingEntry> all;
    for (int n = 0; n < 4; ++n) {
        std::string com = "COM" + std::to_string(n + 1);
        all.push_back(text(
            "ports", com,
            "the device of " + com + ", \"sim:FILE\" for a simulated line, or \"\" for the machine's " +
                PORT_NUMBERS[n] + " serial port",
            [n](KorvelConf& c) -> std::string& { return c.ports[static_cast<size_t>(n)]; }, portCheck,
            "KORVEL_" + com));
    }
    all.push_back(text(
        "ports", "sim-line-log", "a file to which a sim: line adds its events, or \"\" for none",
        [](KorvelConf& c) -> std::string& { return c.simLineLog; }, noCheck, "KORVEL_LINE_LOG"));
    all.push_back(text(
        "call-command", "command", "a program started in the background for every call (no shell), or \"\" for none",
        [](KorvelConf& c) -> std::string& { return c.callCommand; }, noCheck, "KORVEL_ON_CALL"));

    all.push_back(choice(
        "line", "ring-source", "how a call is heard: \"indicator\" (the RI line), \"words\" (RING), or \"auto\"",
        RING_SOURCES, [](const KorvelConf& c) { return RING_SOURCES[static_cast<size_t>(c.machine.line.ringSource)]; },
        [](KorvelConf& c, const std::string& v) {
            for (size_t i = 0; i < RING_SOURCES.size(); ++i)
                if (RING_SOURCES[i] == v) c.machine.line.ringSource = static_cast<dos::RingSource>(i);
        }));
    all.push_back(flag("line", "caller-id", "take the caller's number and name from the modem's words",
                       [](KorvelConf& c) -> bool& { return c.machine.line.callerId; }));
    all.push_back(text(
        "line", "caller-id-command", "the command that switches the modem's caller ID on",
        [](KorvelConf& c) -> std::string& { return c.machine.line.callerIdCommand; }, modemCommandCheck));
    all.push_back(text(
        "line", "cadence-report-command", "the command that makes the modem name distinctive rings, or \"\" for none",
        [](KorvelConf& c) -> std::string& { return c.machine.line.cadenceReportCommand; }, modemCommandCheck));
    all.push_back(number(
        "line", "ringing-ends-after", "seconds without a ring word after which a call has ended",
        [](KorvelConf& c) -> int& { return c.machine.line.ringingEndsAfter; }, 1, 300));
    all.push_back(text("line", "words-log",
                       "a file to which every line sent to the modem and received from it is added, or \"\" for none",
                       [](KorvelConf& c) -> std::string& { return c.wordsLog; }));

    const dos::LineSettings defaults;
    for (size_t i = 0; i < defaults.cadenceReports.size(); ++i) {
        const std::string& report = defaults.cadenceReports[i].report;
        all.push_back(choice(
            "cadence-reports", report, "the cadence of a ring the modem reports as " + report, {"LL", "SS", "SL"},
            [i](const KorvelConf& c) { return c.machine.line.cadenceReports[i].cadence; },
            [i](KorvelConf& c, const std::string& v) { c.machine.line.cadenceReports[i].cadence = v; }));
    }

    all.push_back(choice(
        "screening", "mode",
        "\"off\", \"block-listed\" (hang up on the block list), \"allow-listed-only\" (on all but the allow list), "
        "\"log-only\"",
        SCREENING_MODES,
        [](const KorvelConf& c) { return SCREENING_MODES[static_cast<size_t>(c.machine.screening.mode)]; },
        [](KorvelConf& c, const std::string& v) {
            for (size_t i = 0; i < SCREENING_MODES.size(); ++i)
                if (SCREENING_MODES[i] == v) c.machine.screening.mode = static_cast<dos::ScreeningMode>(i);
        }));
    all.push_back(text(
        "screening", "block-list", "the block list's file (blocked.txt beside korvel.conf when not set)",
        [](KorvelConf& c) -> std::string& { return c.machine.screening.blockList; }, notEmpty));
    all.push_back(text(
        "screening", "allow-list",
        "the allow list's file, names for numbers (allowed.txt beside korvel.conf when not set)",
        [](KorvelConf& c) -> std::string& { return c.machine.screening.allowList; }, notEmpty));
    all.push_back(text(
        "screening", "country", "the country calling code numbers are compared in (\"1\", \"44\"), or \"\" for none",
        [](KorvelConf& c) -> std::string& { return c.machine.screening.country; }, countryCheck));
    all.push_back(choice(
        "screening", "action", "how a screened call is ended: \"hang-up\" or \"answer-tone\"", SCREENING_ACTIONS,
        [](const KorvelConf& c) { return SCREENING_ACTIONS[static_cast<size_t>(c.machine.screening.action)]; },
        [](KorvelConf& c, const std::string& v) {
            for (size_t i = 0; i < SCREENING_ACTIONS.size(); ++i)
                if (SCREENING_ACTIONS[i] == v) c.machine.screening.action = static_cast<dos::ScreeningAction>(i);
        }));

    all.push_back(text(
        "files", "configuration", "the configuration file when no /C: switch names one",
        [](KorvelConf& c) -> std::string& { return c.machine.files.configuration; }, notEmpty));
    all.push_back(text("files", "call-log-directory", "the directory of the call log, or \"\" for the current one",
                       [](KorvelConf& c) -> std::string& { return c.machine.files.callLogDirectory; }));

    all.push_back(flag("service", "headless", "monitor with no terminal at all (the screen kept in memory only)",
                       [](KorvelConf& c) -> bool& { return c.machine.service.headless; }));

    all.push_back(text("mqtt", "host", "the MQTT broker, or \"\" for no MQTT",
                       [](KorvelConf& c) -> std::string& { return c.mqtt.host; }));
    all.push_back(number(
        "mqtt", "port", "the broker's port", [](KorvelConf& c) -> int& { return c.mqtt.port; }, 1, 65535));
    all.push_back(text(
        "mqtt", "topic", "the prefix of every topic published",
        [](KorvelConf& c) -> std::string& { return c.mqtt.topic; }, topicCheck));
    all.push_back(text(
        "mqtt", "client-id", "the client identifier given to the broker",
        [](KorvelConf& c) -> std::string& { return c.mqtt.clientId; }, notEmpty));
    all.push_back(text("mqtt", "username", "the user name of the login, or \"\" for none",
                       [](KorvelConf& c) -> std::string& { return c.mqtt.username; }));
    all.push_back(text("mqtt", "password-file", "a file holding the login's password, or \"\" for none",
                       [](KorvelConf& c) -> std::string& { return c.mqtt.passwordFile; }));
    all.push_back(text("mqtt", "tls-ca-file", "a CA certificate file: TLS, the broker's name checked; \"\" for none",
                       [](KorvelConf& c) -> std::string& { return c.mqtt.tlsCaFile; }));
    all.push_back(flag("mqtt", "home-assistant", "publish discovery messages for home automation",
                       [](KorvelConf& c) -> bool& { return c.mqtt.homeAssistant; }));
    all.push_back(flag("mqtt", "commands", "take commands from the broker (TOPIC/block/set)",
                       [](KorvelConf& c) -> bool& { return c.mqtt.commands; }));
    all.push_back(number(
        "mqtt", "keepalive", "seconds between the client's signs of life",
        [](KorvelConf& c) -> int& { return c.mqtt.keepalive; }, 5, 65535));

    all.push_back(text("history", "database",
                       "the call history's SQLite file, or \"\" for no history (default: in a service's state "
                       "directory, or in ~/.local/state/korvel)",
                       [](KorvelConf& c) -> std::string& { return c.history.database; }));
    all.push_back(text(
        "web", "listen", "where the web page listens, \"HOST:PORT\" (\"127.0.0.1:8080\"), or \"\" for no web page",
        [](KorvelConf& c) -> std::string& { return c.web.listen; }, listenCheck));
    all.push_back(text(
        "web", "user", "the user name of the page's login, with password-file",
        [](KorvelConf& c) -> std::string& { return c.web.user; }, userCheck));
    all.push_back(text("web", "password-file",
                       "a file holding the page's password (HTTP basic login), or \"\" for none; needed "
                       "off the loopback",
                       [](KorvelConf& c) -> std::string& { return c.web.passwordFile; }));
    all.push_back(text("web", "tls-cert-file", "a PEM certificate (chain) file: the page is served over HTTPS",
                       [](KorvelConf& c) -> std::string& { return c.web.tlsCertFile; }));
    all.push_back(text("web", "tls-key-file", "the PEM private key file of tls-cert-file",
                       [](KorvelConf& c) -> std::string& { return c.web.tlsKeyFile; }));
    all.push_back(number(
        "web", "max-connections", "connections served at once; one more is told the page is busy",
        [](KorvelConf& c) -> int& { return c.web.maxConnections; }, 4, 256));

    all.push_back(text(
        "ncid", "listen",
        "where NCID clients connect, HOST:PORT (no login is asked of them), or \"\" for no NCID server",
        [](KorvelConf& c) -> std::string& { return c.ncid.listen; }, listenCheck));

    // A control byte in any text would reach a file, a device or a command line unseen.
    for (SettingEntry& e : all) {
        if (e.kind != SettingKind::TEXT) continue;
        e.check = [own = e.check](const std::string& value) {
            if (hasControlBytes(value)) return std::string("must not hold control characters");
            return own(value);
        };
    }
    return all;
}
}  // namespace

const std::vector<SettingEntry>& settingEntries() {
    static const std::vector<SettingEntry> entries = buildEntries();
    return entries;
}

const SettingEntry* findSetting(const std::string& section, const std::string& key) {
    for (const SettingEntry& e : settingEntries())
        if (e.section == section && e.key == key) return &e;
    return nullptr;
}

std::string tomlValueText(const SettingValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
    if (const auto* n = std::get_if<long long>(&value)) return std::to_string(*n);
    std::ostringstream out;
    // Always a basic string in double quotes, as the documentation writes them.
    out << toml::toml_formatter{toml::value<std::string>(std::get<std::string>(value)),
                                toml::format_flags::allow_unicode_strings};
    return out.str();
}
