#include "platform/settings/korvel_conf.h"
#include "platform/settings/listen_address.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/call_command/call_command.h"
#include "platform/linux/com_mapping.h"
#include "platform/settings/settings_registry.h"

namespace {
namespace fs = std::filesystem;

// The environment a test gives the loader.
std::map<std::string, std::string>& fakeEnvironment() {
    static std::map<std::string, std::string> values;
    return values;
}
const char* fakeLookup(const char* name) {
    auto it = fakeEnvironment().find(name);
    return it == fakeEnvironment().end() ? nullptr : it->second.c_str();
}

std::string problemOf(const std::string& text) {
    try {
        readKorvelConf(text, "k.conf", nullptr);
    } catch (const ConfProblem& p) {
        return p.message;
    }
    return "";
}

TEST(KorvelConf, EveryDefaultWithoutAFile) {
    LoadedConf loaded = defaultKorvelConf(nullptr);
    const KorvelConf& c = loaded.conf;
    EXPECT_EQ(c.ports, (std::array<std::string, 4>{}));
    EXPECT_EQ(c.callCommand, "");
    EXPECT_EQ(c.machine.line.ringSource, dos::RingSource::INDICATOR);
    EXPECT_FALSE(c.machine.line.wordsWanted());
    EXPECT_EQ(c.machine.line.callerIdCommand, "AT+VCID=1");
    EXPECT_EQ(c.machine.line.ringingEndsAfter, 8);
    EXPECT_EQ(c.machine.files.configuration, "TOLVERN.CFG");
    EXPECT_FALSE(c.machine.service.headless);
    EXPECT_EQ(c.mqtt.host, "");
    EXPECT_EQ(c.mqtt.port, 1883);
    EXPECT_EQ(c.mqtt.topic, "korvel");
    EXPECT_EQ(c.mqtt.keepalive, 60);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    EXPECT_EQ(c.mqtt.clientId, std::string("korvel-") + host);
    EXPECT_TRUE(loaded.origins.empty());
}

// The call history's file is in the service's state directory, or the
// user's, until a file names another or "" turns it off; with no home
// there is none.
TEST(KorvelConf, TheHistoryDatabaseIsInTheStateDirectoryUnlessSet) {
    struct Case {
        std::map<std::string, std::string> environment;
        const char* file;
        const char* database;
    } cases[] = {
        {{{"HOME", "/home/ann"}}, "", "/home/ann/.local/state/korvel/calls.sqlite"},
        {{{"HOME", "/home/ann"}, {"XDG_STATE_HOME", "/var/state"}}, "", "/var/state/korvel/calls.sqlite"},
        {{{"HOME", "/home/ann"}, {"XDG_STATE_HOME", "relative"}}, "", "/home/ann/.local/state/korvel/calls.sqlite"},
        {{}, "", ""},
        // A service: the state directory systemd gives it, the first of several.
        {{{"HOME", "/var/lib/korvel"}, {"STATE_DIRECTORY", "/var/lib/korvel/upstairs"}},
         "",
         "/var/lib/korvel/upstairs/calls.sqlite"},
        {{{"STATE_DIRECTORY", "/var/lib/korvel:/var/lib/other"}}, "", "/var/lib/korvel/calls.sqlite"},
        {{{"HOME", "/home/ann"}, {"STATE_DIRECTORY", "relative"}}, "", "/home/ann/.local/state/korvel/calls.sqlite"},
        {{{"HOME", "/home/ann"}, {"STATE_DIRECTORY", "/var/lib/korvel"}},
         "[history]\ndatabase = \"/var/lib/korvel/calls.sqlite\"\n",
         "/var/lib/korvel/calls.sqlite"},
        {{{"HOME", "/home/ann"}}, "[history]\ndatabase = \"\"\n", ""},
    };
    for (const Case& c : cases) {
        fakeEnvironment() = c.environment;
        EXPECT_EQ(readKorvelConf(c.file, "k.conf", fakeLookup).conf.history.database, c.database) << c.file;
    }
    fakeEnvironment().clear();
}

TEST(KorvelConf, ValuesOfEveryKindAreTakenWithTheirLines) {
    LoadedConf loaded = readKorvelConf(
        "[ports]\nCOM1 = \"/dev/ttyACM0\"\nCOM2 = \"sim:line.scn\"\n"
        "[line]\nring-source = \"auto\"\ncaller-id = true\nringing-ends-after = 12\n"
        "cadence-report-command = \"AT-SDR=7\"\nwords-log = \"words.log\"\n"
        "[cadence-reports]\n1 = \"SL\"\n"
        "[service]\nheadless = true\n"
        "[mqtt]\nhost = \"broker.lan\"\nport = 8883\nhome-assistant = true\n",
        "/etc/korvel/korvel.conf", nullptr);
    const KorvelConf& c = loaded.conf;
    EXPECT_EQ(c.ports[0], "/dev/ttyACM0");
    EXPECT_EQ(c.ports[1], "sim:line.scn");
    EXPECT_EQ(c.machine.line.ringSource, dos::RingSource::AUTO);
    EXPECT_TRUE(c.machine.line.callerId);
    EXPECT_EQ(c.machine.line.ringingEndsAfter, 12);
    EXPECT_EQ(c.machine.line.cadenceReportCommand, "AT-SDR=7");
    EXPECT_EQ(c.wordsLog, "words.log");
    EXPECT_EQ(c.machine.line.cadenceReports[3].report, "1");
    EXPECT_EQ(c.machine.line.cadenceReports[3].cadence, "SL");
    EXPECT_EQ(c.machine.line.cadenceReports[0].cadence, "LL");
    EXPECT_TRUE(c.machine.service.headless);
    EXPECT_EQ(c.mqtt.host, "broker.lan");
    EXPECT_EQ(c.mqtt.port, 8883);
    EXPECT_TRUE(c.mqtt.homeAssistant);
    EXPECT_EQ(loaded.origin("ports", "COM2").text(), "/etc/korvel/korvel.conf:3");
    EXPECT_EQ(loaded.origin("mqtt", "port").text(), "/etc/korvel/korvel.conf:16");
    EXPECT_EQ(loaded.origin("mqtt", "topic").text(), "default");
    EXPECT_TRUE(loaded.warnings.empty());
}

TEST(KorvelConf, AValueThatCannotBeUsedIsOneLineWithItsPlace) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[line\n", "korvel: k.conf:1:6: not TOML: Error while parsing table header: expected ']', saw '\\n'"},
        {"[line]\ncaller-id = \"yes\"\n", "korvel: k.conf:2:13: [line] caller-id must be true or false, not a string"},
        {"[line]\nring-source = \"word\"\n",
         "korvel: k.conf:2:15: [line] ring-source must be \"indicator\", \"words\" or \"auto\", not \"word\""},
        {"[line]\nring-source = 1\n",
         "korvel: k.conf:2:15: [line] ring-source must be \"indicator\", \"words\" or \"auto\", not an integer"},
        {"[line]\nringing-ends-after = 0\n",
         "korvel: k.conf:2:22: [line] ringing-ends-after must be a whole number from 1 to 300, not 0"},
        {"[mqtt]\nport = 1883.0\n",
         "korvel: k.conf:2:8: [mqtt] port must be a whole number from 1 to 65535, not a floating-point number"},
        {"[mqtt]\nport = 65536\n", "korvel: k.conf:2:8: [mqtt] port must be a whole number from 1 to 65535, not 65536"},
        {"[mqtt]\ntopic = \"home/#\"\n", "korvel: k.conf:2:9: [mqtt] topic must hold neither + nor #"},
        {"[mqtt]\nclient-id = \"\"\n", "korvel: k.conf:2:13: [mqtt] client-id must not be empty"},
        {"[ports]\nCOM1 = [\"/dev/ttyS0\"]\n", "korvel: k.conf:2:8: [ports] COM1 must be a string, not an array"},
        {"[ports]\nCOM1 = \"sim:\"\n", "korvel: k.conf:2:8: [ports] COM1 names no scenario file after sim:"},
        {"[call-command]\ncommand = \"notify\\ncall\"\n",
         "korvel: k.conf:2:11: [call-command] command must not hold control characters"},
        {"[line]\ncaller-id-command = \"+VCID=1\"\n",
         "korvel: k.conf:2:21: [line] caller-id-command must be a modem command beginning with AT"},
        {"[cadence-reports]\nA = \"ll\"\n",
         "korvel: k.conf:2:5: [cadence-reports] A must be \"LL\", \"SS\" or \"SL\", not \"ll\""},
        {"line = 3\n", "korvel: k.conf:1:8: [line] must be a table of settings, not an integer"},
        {"[screening]\nmode = \"on\"\n",
         "korvel: k.conf:2:8: [screening] mode must be \"off\", \"block-listed\", \"allow-listed-only\" or "
         "\"log-only\", not \"on\""},
        {"[screening]\naction = \"hangup\"\n",
         "korvel: k.conf:2:10: [screening] action must be \"hang-up\" or \"answer-tone\", not \"hangup\""},
        {"[screening]\ncountry = \"+1\"\n",
         "korvel: k.conf:2:11: [screening] country must be a country calling code of one to three digits (\"1\", "
         "\"44\"), or \"\""},
        {"[screening]\ncountry = \"0044\"\n",
         "korvel: k.conf:2:11: [screening] country must be a country calling code of one to three digits (\"1\", "
         "\"44\"), or \"\""},
        {"[screening]\ncountry = 44\n", "korvel: k.conf:2:11: [screening] country must be a string, not an integer"},
        {"[screening]\nblock-list = \"\"\n", "korvel: k.conf:2:14: [screening] block-list must not be empty"},
        {"[ncid]\nlisten = \"3333\"\n",
         "korvel: k.conf:2:10: [ncid] listen must be HOST:PORT with an IPv4 address, an IPv6 address in brackets or "
         "localhost (\"127.0.0.1:8080\", \"[::1]:8080\"), or \"\" for none"},
        {"[ncid]\nlisten = \"::1:3333\"\n",
         "korvel: k.conf:2:10: [ncid] listen must be HOST:PORT with an IPv4 address, an IPv6 address in brackets or "
         "localhost (\"127.0.0.1:8080\", \"[::1]:8080\"), or \"\" for none"},
        {"[ncid]\nlisten = \"[127.0.0.1]:3333\"\n",
         "korvel: k.conf:2:10: [ncid] listen must be HOST:PORT with an IPv4 address, an IPv6 address in brackets or "
         "localhost (\"127.0.0.1:8080\", \"[::1]:8080\"), or \"\" for none"},
        {"[ncid]\nlisten = \"127.0.0.1:99999\"\n",
         "korvel: k.conf:2:10: [ncid] listen must end in a port from 1 to 65535 (\"127.0.0.1:8080\")"},
        {"[web]\nlisten = \"8080\"\n",
         "korvel: k.conf:2:10: [web] listen must be HOST:PORT with an IPv4 address, an IPv6 address in brackets or "
         "localhost (\"127.0.0.1:8080\", \"[::1]:8080\"), or \"\" for none"},
        {"[web]\nlisten = \"korvel.home:8080\"\n",
         "korvel: k.conf:2:10: [web] listen must be HOST:PORT with an IPv4 address, an IPv6 address in brackets or "
         "localhost (\"127.0.0.1:8080\", \"[::1]:8080\"), or \"\" for none"},
        {"[web]\nlisten = \"127.0.0.1:0\"\n",
         "korvel: k.conf:2:10: [web] listen must end in a port from 1 to 65535 (\"127.0.0.1:8080\")"},
        {"[web]\nlisten = \"[::1]8080\"\n",
         "korvel: k.conf:2:10: [web] listen must be HOST:PORT with an IPv4 address, an IPv6 address in brackets or "
         "localhost (\"127.0.0.1:8080\", \"[::1]:8080\"), or \"\" for none"},
        {"[web]\nuser = \"a:b\"\n", "korvel: k.conf:2:8: [web] user must not hold a colon"},
        {"[web]\nmax-connections = 2\n",
         "korvel: k.conf:2:19: [web] max-connections must be a whole number from 4 to 256, not 2"},
        // Off the loopback anyone could read the calls and change the lists.
        {"[web]\nlisten = \"0.0.0.0:8080\"\n",
         "korvel: k.conf:2: [web] listen \"0.0.0.0:8080\" is not a loopback address: other machines could reach "
         "the page, so it needs [web] password-file"},
        {"[web]\nlisten = \"[::]:8080\"\n",
         "korvel: k.conf:2: [web] listen \"[::]:8080\" is not a loopback address: other machines could reach the "
         "page, so it needs [web] password-file"},
        {"[web]\ntls-cert-file = \"cert.pem\"\n",
         "korvel: k.conf:2: [web] tls-cert-file and tls-key-file go together: set both, or neither"},
        // The first problem in the file is the one said.
        {"[mqtt]\nport = 0\n[line]\ncaller-id = 1\n",
         "korvel: k.conf:2:8: [mqtt] port must be a whole number from 1 to 65535, not 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(problemOf(c.text), c.message) << c.text;
}

TEST(KorvelConf, AListeningAddressIsAHostAndAPort) {
    struct Case {
        const char* text;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"127.0.0.1:3333", "127.0.0.1", 3333}, {"0.0.0.0:1", "0.0.0.0", 1},           {"[::1]:3333", "::1", 3333},
        {"[::]:65535", "::", 65535},           {"localhost:3333", "localhost", 3333},
    };
    for (const Case& c : cases) {
        ListenAddress a;
        std::string why;
        EXPECT_TRUE(parseListenAddress(c.text, a, why)) << c.text << ": " << why;
        EXPECT_EQ(a.host, c.host) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
    }
    // Off by default.
    EXPECT_EQ(KorvelConf{}.ncid.listen, "");
}

// The loopback needs no login; elsewhere a password is enough to start,
// and a page without TLS says its password crosses the network as it is.
TEST(KorvelConf, TheWebPageOffTheLoopback) {
    for (const char* listen : {"127.0.0.1:8080", "127.1.2.3:80", "localhost:8080", "[::1]:8080"}) {
        LoadedConf loaded = readKorvelConf(std::string("[web]\nlisten = \"") + listen + "\"\n", "k.conf", nullptr);
        EXPECT_TRUE(loaded.warnings.empty()) << listen;
    }
    LoadedConf open =
        readKorvelConf("[web]\nlisten = \"0.0.0.0:8443\"\npassword-file = \"web.pw\"\n", "k.conf", nullptr);
    ASSERT_EQ(open.warnings.size(), 1u);
    EXPECT_EQ(open.warnings[0].message,
              "korvel: k.conf:2: warning: [web] listen \"0.0.0.0:8443\" without tls-cert-file: the password and the "
              "calls cross the network unencrypted; set TLS unless the network is trusted");
    LoadedConf sealed = readKorvelConf(
        "[web]\nlisten = \"0.0.0.0:8443\"\npassword-file = \"web.pw\"\ntls-cert-file = \"c.pem\"\n"
        "tls-key-file = \"k.pem\"\n",
        "k.conf", nullptr);
    EXPECT_TRUE(sealed.warnings.empty());
    EXPECT_EQ(sealed.conf.web.listen, "0.0.0.0:8443");
    EXPECT_EQ(sealed.conf.web.tlsKeyFile, "k.pem");
    EXPECT_EQ(defaultKorvelConf(nullptr).conf.web.listen, "");
}

// The lists that the settings do not name lie beside the file read, or in
// the user's own folder when none was; a name they give is taken as given.
TEST(KorvelConf, TheScreeningListsLieBesideTheFileInForce) {
    struct Case {
        std::string text, file;
        std::map<std::string, std::string> environment;
        std::string blockList, allowList;
        bool blockNamed, allowNamed;
    };
    for (const Case& c : std::vector<Case>{
             {"", "/etc/korvel/korvel.conf", {}, "/etc/korvel/blocked.txt", "/etc/korvel/allowed.txt", false, false},
             {"", "korvel.conf", {}, "blocked.txt", "allowed.txt", false, false},
             {"", "conf/korvel.conf", {}, "conf/blocked.txt", "conf/allowed.txt", false, false},
             {"[screening]\nblock-list = \"spam.txt\"\n",
              "/etc/korvel/korvel.conf",
              {},
              "spam.txt",
              "/etc/korvel/allowed.txt",
              true,
              false},
             {"[screening]\nallow-list = \"/home/ann/phonebook\"\n",
              "",
              {},
              "blocked.txt",
              "/home/ann/phonebook",
              false,
              true},
         }) {
        LoadedConf loaded =
            c.file.empty() ? readKorvelConf(c.text, "", nullptr) : readKorvelConf(c.text, c.file, nullptr);
        const dos::ScreeningSettings& s = loaded.conf.machine.screening;
        EXPECT_EQ(s.blockList, c.blockList) << c.file << c.text;
        EXPECT_EQ(s.allowList, c.allowList) << c.file << c.text;
        EXPECT_EQ(s.blockListNamed, c.blockNamed) << c.file << c.text;
        EXPECT_EQ(s.allowListNamed, c.allowNamed) << c.file << c.text;
    }
    fakeEnvironment() = {{"XDG_CONFIG_HOME", "/home/ann/.cfg"}, {"HOME", "/home/ann"}};
    EXPECT_EQ(defaultKorvelConf(fakeLookup).conf.machine.screening.blockList, "/home/ann/.cfg/korvel/blocked.txt");
    fakeEnvironment() = {{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/ann"}};
    EXPECT_EQ(defaultKorvelConf(fakeLookup).conf.machine.screening.allowList, "/home/ann/.config/korvel/allowed.txt");
    fakeEnvironment().clear();
    EXPECT_EQ(defaultKorvelConf(fakeLookup).conf.machine.screening.blockList, "blocked.txt");
    const dos::ScreeningSettings& defaults = defaultKorvelConf(nullptr).conf.machine.screening;
    EXPECT_EQ(defaults.mode, dos::ScreeningMode::OFF);
    EXPECT_EQ(defaults.action, dos::ScreeningAction::HANG_UP);
    EXPECT_EQ(defaults.country, "");
    LoadedConf set = readKorvelConf(
        "[screening]\nmode = \"allow-listed-only\"\ncountry = \"44\"\naction = \"answer-tone\"\n", "k.conf", nullptr);
    EXPECT_EQ(set.conf.machine.screening.mode, dos::ScreeningMode::ALLOW_LISTED_ONLY);
    EXPECT_EQ(set.conf.machine.screening.country, "44");
    EXPECT_EQ(set.conf.machine.screening.action, dos::ScreeningAction::ANSWER_TONE);
}

TEST(KorvelConf, AnUnknownKeyOrSectionIsAWarningAndTheRestIsRead) {
    LoadedConf loaded =
        readKorvelConf("[line]\ncaller-id = true\nring-sorce = \"words\"\n[modem]\nspeed = 9600\n", "k.conf", nullptr);
    EXPECT_TRUE(loaded.conf.machine.line.callerId);
    ASSERT_EQ(loaded.warnings.size(), 2u);
    EXPECT_EQ(loaded.warnings[0].message,
              "korvel: k.conf:3:1: warning: unknown key \"ring-sorce\" in [line], ignored; did you mean ring-source?");
    EXPECT_EQ(loaded.warnings[1].message, "korvel: k.conf:4:2: warning: unknown section [modem], ignored");
}

TEST(KorvelConf, TheEnvironmentWinsOverTheFileWhenSetAndNotEmpty) {
    const std::string text =
        "[ports]\nCOM1 = \"/dev/ttyS0\"\nCOM2 = \"/dev/ttyS1\"\n[call-command]\ncommand = \"from-file\"\n";
    fakeEnvironment() = {{"KORVEL_COM1", "/dev/ttyACM0"}, {"KORVEL_COM2", ""}, {"KORVEL_ON_CALL", "notify-call"}};
    LoadedConf loaded = readKorvelConf(text, "k.conf", fakeLookup);
    EXPECT_EQ(loaded.conf.ports[0], "/dev/ttyACM0");
    EXPECT_EQ(loaded.origin("ports", "COM1").text(), "environment KORVEL_COM1");
    EXPECT_EQ(loaded.conf.ports[1], "/dev/ttyS1");
    EXPECT_EQ(loaded.origin("ports", "COM2").text(), "k.conf:3");
    EXPECT_EQ(loaded.conf.callCommand, "notify-call");
    // A variable is checked as the file's value would be.
    fakeEnvironment() = {{"KORVEL_COM3", "sim:"}};
    try {
        readKorvelConf("", "k.conf", fakeLookup);
        ADD_FAILURE() << "KORVEL_COM3=sim: was taken";
    } catch (const ConfProblem& p) {
        EXPECT_EQ(p.message, "korvel: KORVEL_COM3: names no scenario file after sim:");
    }
    fakeEnvironment().clear();
}

class KorvelConfLookup : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(KORVEL_BINARY_DIR) / "test-scratch" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "work");
        previous_ = fs::current_path();
        fs::current_path(dir_ / "work");
        fakeEnvironment() = {{"HOME", (dir_ / "home").string()}};
    }
    void TearDown() override {
        fs::current_path(previous_);
        fakeEnvironment().clear();
    }
    // A korvel.conf at PATH whose call command is WHO, so that a run tells which file it read.
    void write(const fs::path& path, const std::string& who) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "[call-command]\ncommand = \"" << who << "\"\n";
    }
    std::string chosen() { return loadKorvelConf(fakeLookup).conf.callCommand; }
    fs::path dir_, previous_;
};

TEST_F(KorvelConfLookup, TheFirstFoundWins) {
    EXPECT_EQ(confPlaces(fakeLookup),
              (std::vector<std::string>{"korvel.conf", (dir_ / "home/.config/korvel/korvel.conf").string(),
                                        "/etc/korvel/korvel.conf"}));
    write(dir_ / "home/.config/korvel/korvel.conf", "home");
    EXPECT_EQ(chosen(), "home");
    write(dir_ / "xdg/korvel/korvel.conf", "xdg");
    fakeEnvironment()["XDG_CONFIG_HOME"] = (dir_ / "xdg").string();
    EXPECT_EQ(chosen(), "xdg");
    write(dir_ / "work/korvel.conf", "here");
    EXPECT_EQ(chosen(), "here");
    EXPECT_EQ(loadKorvelConf(fakeLookup).file, "korvel.conf");
    write(dir_ / "named.conf", "named");
    fakeEnvironment()["KORVEL_CONF"] = (dir_ / "named.conf").string();
    EXPECT_EQ(chosen(), "named");
}

TEST_F(KorvelConfLookup, NoneFoundGivesTheDefaultsAndSaysWhereItLooked) {
    LoadedConf loaded = loadKorvelConf(fakeLookup);
    EXPECT_EQ(loaded.file, "");
    EXPECT_EQ(loaded.lookedAt, confPlaces(fakeLookup));
    EXPECT_EQ(loaded.conf.callCommand, "");
}

TEST_F(KorvelConfLookup, AFileThatIsThereButCannotBeReadIsAnError) {
    fakeEnvironment()["KORVEL_CONF"] = (dir_ / "missing.conf").string();
    EXPECT_THROW(chosen(), ConfProblem);
    fakeEnvironment().erase("KORVEL_CONF");
    fs::create_directories(dir_ / "work/korvel.conf");
    try {
        chosen();
        ADD_FAILURE() << "a directory was read as korvel.conf";
    } catch (const ConfProblem& p) {
        EXPECT_EQ(p.message, "korvel: korvel.conf: cannot be read: it is a directory");
    }
}

TEST(KorvelConf, TheReportReadsBackAsTheSameSettings) {
    LoadedConf loaded = readKorvelConf(
        "[ports]\nCOM4 = \"/dev/serial/by-id/usb-Modem \\\"A\\\" \\\\ é-if00\"\n"
        "[line]\nring-source = \"words\"\nringing-ends-after = 20\n[cadence-reports]\nB = \"SL\"\n"
        "[mqtt]\nusername = \"house\"\nkeepalive = 30\n",
        "k.conf", nullptr);
    std::string report = settingsReport(loaded);
    LoadedConf again = readKorvelConf(report, "report", nullptr);
    EXPECT_TRUE(again.warnings.empty());
    for (const SettingEntry& e : settingEntries()) EXPECT_EQ(e.get(again.conf), e.get(loaded.conf)) << e.name();
    EXPECT_NE(report.find("COM4 = \"/dev/serial/by-id/usb-Modem \\\"A\\\" \\\\ é-if00\"  # k.conf:2\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\nkeepalive = 30  # k.conf:10\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\ntopic = \"korvel\"  # default\n"), std::string::npos) << report;
}

// The documented example reads back with no warning, and the example, the
// guide and the manual page each name every setting.
TEST(KorvelConf, TheDocumentsNameEverySettingAndTheExampleReadsBack) {
    auto slurp = [](const std::string& name) {
        std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::string example = slurp("docs/korvel.conf");
    ASSERT_FALSE(example.empty());
    LoadedConf loaded = readKorvelConf(example, "docs/korvel.conf", nullptr);
    EXPECT_TRUE(loaded.warnings.empty()) << loaded.warnings.front().message;
    for (const char* name : {"docs/korvel.conf", "docs/korvel-conf.md", "docs/man/korvel.conf.5.scd"}) {
        std::string text = slurp(name);
        for (const SettingEntry& e : settingEntries())
            EXPECT_NE(text.find(e.key), std::string::npos) << name << " does not name " << e.name();
    }
}

TEST(KorvelConf, APortAndTheCallCommandSayWhereTheyWereSet) {
    installConf(readKorvelConf("[ports]\nCOM2 = \"/dev/ttyUSB0\"\n[call-command]\ncommand = \"notify\"\n",
                               "/etc/korvel/korvel.conf", nullptr));
    ComTarget t = comSetting(2);
    EXPECT_EQ(t.path, "/dev/ttyUSB0");
    EXPECT_EQ(t.setBy, "/etc/korvel/korvel.conf:2");
    EXPECT_EQ(configuredCallCommand(), "notify");
    EXPECT_EQ(callCommandSetBy(), "/etc/korvel/korvel.conf:4");
    removeInstalledConf();
    EXPECT_EQ(comSetting(2).kind, ComTarget::NONE);
}

}  // namespace

// korvel.conf can name a program to run for every call: a file that
// another user owns or may write would choose what korvel runs, so it is
// refused, by one line that says why and how to mend it.
TEST_F(KorvelConfLookup, ASettingsFileThatIsNotTheUsersOwnIsRefused) {
    const fs::path conf = dir_ / "work/korvel.conf";
    write(conf, "here");
    const struct {
        mode_t mode;
        uid_t owner;  // 0: the user's own (the tests' user or root)
        std::string message;
    } cases[] = {
        {0644, 0, ""},
        {0600, 0, ""},
        {0664, 0, "korvel: korvel.conf: refused: it is writable by its group (mode 0664): chmod go-w korvel.conf"},
        {0646, 0, "korvel: korvel.conf: refused: it is writable by others (mode 0646): chmod go-w korvel.conf"},
        {0666, 0,
         "korvel: korvel.conf: refused: it is writable by its group and others (mode 0666): chmod go-w korvel.conf"},
        {0644, 65534, "korvel: korvel.conf: refused: it belongs to "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        if (c.owner != 0 && ::geteuid() != 0) continue;  // only root can give a file away
        ASSERT_EQ(::chmod(conf.c_str(), c.mode), 0);
        ASSERT_EQ(::chown(conf.c_str(), c.owner != 0 ? c.owner : ::geteuid(), static_cast<gid_t>(-1)), 0);
        try {
            EXPECT_EQ(chosen(), "here");
            EXPECT_EQ(c.message, "");
        } catch (const ConfProblem& p) {
            EXPECT_EQ(p.message.rfind(c.message, 0), 0u) << p.message;
            EXPECT_NE(c.message, "");
        }
    }
    ASSERT_EQ(::chown(conf.c_str(), ::geteuid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(conf.c_str(), 0666), 0);
    fakeEnvironment()["KORVEL_CONF"] = conf.string();
    EXPECT_THROW(chosen(), ConfProblem);
    try {
        chosen();
    } catch (const ConfProblem& p) {
        EXPECT_EQ(p.message.rfind("korvel: " + conf.string() + " (KORVEL_CONF): refused: it is writable by", 0), 0u)
            << p.message;
    }
}

// The same of every file the settings name that can make korvel act: the
// call command (found on PATH as it is started), the broker's password
// file and its CA, each with the directory that holds it, where whoever
// may write could put a file of their own in its place.
TEST_F(KorvelConfLookup, AFileTheSettingsNameThatCanMakeKorvelActIsTheUsersOwn) {
    const fs::path bin = dir_ / "bin", program = bin / "on-call", secret = dir_ / "secret";
    fs::create_directories(bin);
    std::ofstream(program) << "#!/bin/sh\n";
    std::ofstream(secret) << "hidden\n";
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    fakeEnvironment()["PATH"] = "/nowhere:" + bin.string();
    const std::string place = "korvel.conf:2: ";
    const struct {
        std::string conf;
        std::function<void()> make;
        std::string message;  // its start; "" when the file is taken
    } cases[] = {
        {"[call-command]\ncommand = \"" + program.string() + "\"\n", [] {}, ""},
        {"[call-command]\ncommand = \"on-call\"\n", [] {}, ""},
        {"[call-command]\ncommand = \"not-anywhere\"\n", [] {}, ""},
        {"[call-command]\ncommand = \"" + program.string() + "\"\n", [&] { ::chmod(program.c_str(), 0775); },
         place + "[call-command] command \"" + program.string() +
             "\" is refused: it is writable by its group (mode 0775): chmod go-w " + program.string()},
        {"[call-command]\ncommand = \"on-call\"\n", [&] { ::chmod(program.c_str(), 0757); },
         place + "[call-command] command \"on-call\" (" + program.string() +
             ") is refused: it is writable by others (mode 0757)"},
        {"[call-command]\ncommand = \"on-call\"\n", [&] { ::chmod(bin.c_str(), 0777); },
         place + "[call-command] command \"on-call\" (" + program.string() + ") is refused: its directory " +
             bin.string() + " is writable by its group and others (mode 0777): chmod go-w " + bin.string()},
        {"[call-command]\ncommand = \"on-call\"\n", [&] { ::chmod(bin.c_str(), 01777); }, ""},
        {"[mqtt]\npassword-file = \"" + secret.string() + "\"\n", [&] { ::chmod(secret.c_str(), 0620); },
         place + "[mqtt] password-file \"" + secret.string() + "\" is refused: it is writable by its group"},
        {"[mqtt]\ntls-ca-file = \"" + secret.string() + "\"\n", [&] { ::chmod(secret.c_str(), 0602); },
         place + "[mqtt] tls-ca-file \"" + secret.string() + "\" is refused: it is writable by others"},
        // A screening list decides whose calls are hung up on: named or
        // beside korvel.conf, it is judged once screening is on.
        {"[screening]\nmode = \"block-listed\"\nblock-list = \"" + secret.string() + "\"\n",
         [&] { ::chmod(secret.c_str(), 0666); },
         "korvel.conf:3: [screening] block-list \"" + secret.string() +
             "\" is refused: it is writable by its group and others"},
        {"[screening]\nblock-list = \"" + secret.string() + "\"\n", [&] { ::chmod(secret.c_str(), 0666); }, ""},
        {"[screening]\nmode = \"allow-listed-only\"\n",
         [&] {
             std::ofstream(dir_ / "work/allowed.txt") << "555-0100 Ann\n";
             ::chmod((dir_ / "work/allowed.txt").c_str(), 0646);
         },
         "[screening] allow-list \"allowed.txt\" is refused: it is writable by others (mode 0646): chmod go-w "
         "allowed.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conf);
        ::chmod(program.c_str(), 0755);
        ::chmod(bin.c_str(), 0755);
        ::chmod(secret.c_str(), 0600);
        c.make();
        std::ofstream(dir_ / "work/korvel.conf") << c.conf;
        try {
            loadKorvelConf(fakeLookup);
            EXPECT_EQ(c.message, "");
        } catch (const ConfProblem& p) {
            EXPECT_NE(c.message, "") << p.message;
            EXPECT_EQ(p.message.rfind("korvel: " + c.message, 0), 0u) << p.message << "\nwanted: " << c.message;
        }
    }
    ::chmod(bin.c_str(), 0755);
    fs::remove(dir_ / "work/allowed.txt");
    // A call command the environment names is judged alike; one owned by
    // another user is refused whoever runs korvel.
    fs::remove(dir_ / "work/korvel.conf");
    ::chmod(program.c_str(), 0777);
    fakeEnvironment()["KORVEL_ON_CALL"] = "on-call";
    EXPECT_THROW(loadKorvelConf(fakeLookup), ConfProblem);
    try {
        loadKorvelConf(fakeLookup);
    } catch (const ConfProblem& p) {
        EXPECT_EQ(p.message.rfind("korvel: environment KORVEL_ON_CALL: [call-command] command \"on-call\" (", 0), 0u)
            << p.message;
    }
    ::chmod(program.c_str(), 0755);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(program.c_str(), 65534, static_cast<gid_t>(-1)), 0);
        try {
            loadKorvelConf(fakeLookup);
            ADD_FAILURE() << "a program of another user was taken";
        } catch (const ConfProblem& p) {
            EXPECT_NE(p.message.find("is refused: it belongs to "), std::string::npos) << p.message;
            EXPECT_NE(p.message.find("(uid 65534), not to you or root"), std::string::npos) << p.message;
        }
    }
}

// A key of tens of thousands of parts, or brackets nested as deep, would
// run the TOML library out of stack: the file is refused at that line, as
// any text that is not TOML. Dots and brackets inside strings and
// comments are no parts and no nesting.
TEST(KorvelConf, AKeyOfTooManyPartsOrNestingTooDeepIsNotTOML) {
    auto parts = [](int n, const std::string& part = "a") {
        std::string key = part;
        for (int i = 1; i < n; ++i) key += "." + part;
        return key;
    };
    const std::string many = parts(50000);
    const std::pair<std::string, std::string> refused[] = {
        {"[" + many + "]\n", "korvel: k.conf:1:2: not TOML: a key of more than 32 parts"},
        {"[[" + many + "]]\n", "korvel: k.conf:1:3: not TOML: a key of more than 32 parts"},
        {"[line]\n\n" + many + " = 1\n", "korvel: k.conf:3:1: not TOML: a key of more than 32 parts"},
        {"[ports] # é\nx = { " + many + " = 1 }\n", "korvel: k.conf:2:7: not TOML: a key of more than 32 parts"},
        {"[line]\nx = " + std::string(50000, '['),
         "korvel: k.conf:2:37: not TOML: arrays and inline tables nested "
         "more than 32 deep"},
        {"x = " +
             [] {
                 std::string t;
                 for (int i = 0; i < 50000; ++i) t += "{a = ";
                 return t;
             }(),
         "korvel: k.conf:1:165: not TOML: arrays and inline tables nested more than 32 deep"},
        {"[" + parts(33, "\"q.q\"") + "]\n", "korvel: k.conf:1:2: not TOML: a key of more than 32 parts"},
    };
    for (const auto& [text, message] : refused) EXPECT_EQ(problemOf(text), message) << text.substr(0, 60);
    const std::string taken[] = {
        "[" + parts(32) + "]\n",
        "[line]\nwords-log = \"" + many + "\"\n",
        "[line]\nwords-log = '" + many + "'\n",
        "[line]\nwords-log = \"\"\"\n" + many + "\n[" + many + "]\n\"\"\"\n",
        "# " + many + " [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\n",
        "\"" + many + "\" = 1\n",
        "x = [" + std::string(31, '[') + std::string(32, ']') + "\n",
    };
    for (const std::string& text : taken) {
        std::string problem = problemOf(text);
        EXPECT_EQ(problem.find("more than 32"), std::string::npos) << problem;
    }
}
