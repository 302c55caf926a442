/*
 * Turns the settings into a running page and passes the feed on to it. open checks the address,
 * the password and the TLS files before anything listens, then builds the state, the API over it
 * and the server over both. After that, take and the status and warning calls write into the
 * shared WebState, from which the server's threads answer. Finishing has two steps: beginFinish
 * closes the state, and awaitFinish stops the server within a grace period. The free functions
 * supply the local times, the date and the configuration's name.
 */
#include "platform/web/web_outlet.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <type_traits>
#include <variant>

#include "base/host_file.h"
#include "platform/settings/listen_address.h"
#include "platform/web/web_command.h"

namespace {
// A certificate with its chain, or a key, is a few KiB; a bundle a little more.
constexpr size_t TLS_FILE_LIMIT = 1u << 20;

// Whole seconds from a clock that does not follow changes of the system's time; the API gets it as
// its notion of now.
long long monotonicSecondsNow() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec;
}
}  // namespace

std::string localTimeOf(const FeedTime& at) {
    // The event's own offset is added first and gmtime_r then only splits the sum, so the text
    // does not depend on the time zone of this process. Wall time 0 with an offset of 3600 gives
    // 1970-01-01T01:00:00.
    time_t local = static_cast<time_t>(at.wallMicros / 1000000 + at.utcOffsetSeconds);
    std::tm tm{};
    gmtime_r(&local, &tm);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
    return text;
}

std::string localDateText() {
    time_t now = time(nullptr);
    std::tm tm{};
    // Unlike localTimeOf this uses the process's time zone, and reads the clock at every call, so
    // the date moves on at local midnight.
    localtime_r(&now, &tm);
    char text[16];
    strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

std::string configurationInUse(const std::string& fallback) {
    std::string chosen = fallback;
    // The kernel gives the arguments as one run of bytes with a zero after each. If it cannot be
    // opened, the text is empty and the fallback stands.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    bool first = true;
    while (at < all.size()) {
        size_t end = all.find('\0', at);
        if (end == std::string::npos) end = all.size();
        std::string word = all.substr(at, end - at);
        at = end + 1;
        // The first word is the program's name and is not looked at as a switch.
        if (first) {
            first = false;
            continue;
        }
        // The last such switch wins, and a bare /C: with no name after it is passed over.
        // /C:CONF\KORVEL.INI gives CONF\KORVEL.INI here and CONF/KORVEL.INI after the loop below.
        if (word.size() > 3 && strncasecmp(word.c_str(), "/C:", 3) == 0) chosen = word.substr(3);
    }
    // A DOS name: backslashes for slashes, and matched ignoring case.
    for (char& c : chosen)
        if (c == '\\') c = '/';
    size_t slash = chosen.rfind('/');
    std::string folder = slash == std::string::npos ? "." : chosen.substr(0, slash);
    std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    struct stat st {};
    // An exact match is preferred, as a directory may hold several names that differ in case
    // alone. Otherwise the first match readdir yields is taken. Only the last part of the path is
    // matched this way; the folder must be spelled as it is on disk. Without a match the converted
    // name is returned, so a caller may get a file that does not exist.
    if (stat(chosen.c_str(), &st) == 0) return chosen;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (strcasecmp(e->d_name, name.c_str()) == 0) {
                // The folder is put back only if the name had one; d_name is copied here, before
                // closedir ends its life.
                chosen = (slash == std::string::npos ? "" : folder + "/") + e->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return chosen;
}

std::shared_ptr<WebOutlet> WebOutlet::open(const WebSettings& settings, const WebPlaces& places, std::string& problem) {
    // Cleared first, because a null result with an empty problem means that no page was asked for.
    problem.clear();
    if (settings.listen.empty()) return nullptr;
    ListenAddress address;
    std::string why;
    if (!parseListenAddress(settings.listen, address, why)) {
        problem = "korvel: web: [web] listen " + why;
        return nullptr;
    }
    std::string password;
    if (!settings.passwordFile.empty() && !readPasswordFile(settings.passwordFile, password, why)) {
        problem = "korvel: web: the password file " + settings.passwordFile + " cannot be read: " + why;
        return nullptr;
    }
    // OpenSSL opens them by name itself: looked at first, as every file korvel opens.
    for (const std::string* file : {&settings.tlsCertFile, &settings.tlsKeyFile}) {
        if (file->empty()) continue;
        if (std::string trouble = fileForLibraryTrouble(*file, TLS_FILE_LIMIT); !trouble.empty()) {
            problem = "korvel: web: " + *file + ": " + trouble;
            return nullptr;
        }
    }
    // Checked once the password file has been read, so an empty password counts as none, whether
    // no file was named or the file yielded nothing.
    if (!address.loopback && password.empty()) {
        problem = "korvel: web: [web] listen " + settings.listen + " is not a loopback address and needs a password";
        return nullptr;
    }
    // The constructor is private, which rules out make_shared here.
    std::shared_ptr<WebOutlet> outlet(new WebOutlet());
    outlet->state_ = std::make_shared<WebState>();
    WebApiOptions options;
    options.port = address.port;
    options.loopback = address.loopback;
    options.user = settings.user;
    options.password = password;
    options.korvel = ownProgram();
    options.korvelSim = programBeside("korvel-sim");
    options.configuration = places.configuration;
    options.history = places.history;
    std::vector<std::string> environment;
    if (!places.korvelConf.empty()) environment.push_back("KORVEL_CONF=" + places.korvelConf);
    // The environment is captured by value, since the function is called long after open has
    // returned.
    options.run = [environment](const std::string& program, const std::vector<std::string>& args,
                                const CommandLimits& limits) { return runCommand(program, args, environment, limits); };
    options.now = monotonicSecondsNow;
    options.today = localDateText;
    WebServerOptions serverOptions;
    serverOptions.address = address;
    serverOptions.tlsCertFile = settings.tlsCertFile;
    serverOptions.tlsKeyFile = settings.tlsKeyFile;
    serverOptions.maxConnections = settings.maxConnections;
    // Half of the connections at most go to event streams, which stay open, so that ordinary
    // requests still find room: 8 connections allow 4 streams. The lower limit of 1 keeps a stream
    // possible when only one connection is allowed.
    serverOptions.maxEventStreams = std::max(1, settings.maxConnections / 2);
    outlet->api_ = std::make_shared<WebApi>(*outlet->state_, options);
    outlet->server_ = WebServer::start(outlet->api_, outlet->state_, serverOptions, problem);
    // The outlet made so far is destroyed on this return, which is why its destructor tests
    // server_; the reason is already in problem.
    if (!outlet->server_) return nullptr;
    return outlet;
}

WebOutlet::~WebOutlet() {
    // After awaitFinish this returns at once, because the server's stop acts a single time.
    if (server_) server_->stop(0);
}

void WebOutlet::take(const FeedEvent& event) {
    // The branch is picked at compile time for each kind of event. decay_t takes off the const and
    // the reference, without which no is_same_v would hold. A kind not named here is dropped
    // silently, so a new kind that the page should show needs a branch of its own.
    std::visit(
        [this](const auto& e) {
            using Event = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Event, RingingEvent>)
                state_->ringing(e.ringing, localTimeOf(e.at));
            else if constexpr (std::is_same_v<Event, CallerEvent>)
                state_->caller(e.caller, localTimeOf(e.at));
            else if constexpr (std::is_same_v<Event, ScreeningEvent>)
                state_->screening(e.screening, localTimeOf(e.at));
            else if constexpr (std::is_same_v<Event, CallEvent>)
                state_->call(e.call);
            else if constexpr (std::is_same_v<Event, LineStateEvent>)
                state_->lineState(e.state);
        },
        event);
}

void WebOutlet::status(const std::string& line) { state_->status(line); }
void WebOutlet::warning(const std::string& line) { state_->warning(line); }

// The clients are let go at once; what is left of their threads has the grace.
void WebOutlet::beginFinish() { state_->close(); }
void WebOutlet::awaitFinish(double seconds) { server_->stop(seconds); }
