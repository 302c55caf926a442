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

#include "platform/settings/listen_address.h"
#include "platform/web/web_command.h"

namespace {
constexpr size_t PASSWORD_LIMIT = 4096;

std::string timeText(const char* format) {
    time_t now = time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    strftime(text, sizeof text, format, &tm);
    return text;
}

long long monotonicSecondsNow() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec;
}
}  // namespace

std::string localTimeText() { return timeText("%Y-%m-%dT%H:%M:%S"); }
std::string localDateText() { return timeText("%Y-%m-%d"); }

bool readWebPassword(const std::string& path, std::string& password, std::string& why) {
    // Opened without waiting, so that a FIFO put there is refused, not waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        ::close(fd);
        return false;
    }
    if (st.st_size > static_cast<off_t>(PASSWORD_LIMIT)) {
        why = "it is larger than 4 KiB";
        ::close(fd);
        return false;
    }
    std::string text(PASSWORD_LIMIT + 1, '\0');
    size_t got = 0;
    for (;;) {
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0 || (got += static_cast<size_t>(n)) >= text.size()) break;
    }
    ::close(fd);
    text.resize(std::min(got, PASSWORD_LIMIT));
    size_t end = text.find_first_of("\r\n");
    password = text.substr(0, end);
    if (password.empty()) {
        why = "its first line is empty";
        return false;
    }
    return true;
}

std::string configurationInUse(const std::string& fallback) {
    std::string chosen = fallback;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = 0;
    bool first = true;
    while (at < all.size()) {
        size_t end = all.find('\0', at);
        if (end == std::string::npos) end = all.size();
        std::string word = all.substr(at, end - at);
        at = end + 1;
        if (first) {
            first = false;
            continue;
        }
        if (word.size() > 3 && strncasecmp(word.c_str(), "/C:", 3) == 0) chosen = word.substr(3);
    }
    // A DOS name: backslashes for slashes, and matched ignoring case.
    for (char& c : chosen)
        if (c == '\\') c = '/';
    size_t slash = chosen.rfind('/');
    std::string folder = slash == std::string::npos ? "." : chosen.substr(0, slash);
    std::string name = slash == std::string::npos ? chosen : chosen.substr(slash + 1);
    struct stat st {};
    if (stat(chosen.c_str(), &st) == 0) return chosen;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (strcasecmp(e->d_name, name.c_str()) == 0) {
                chosen = (slash == std::string::npos ? "" : folder + "/") + e->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return chosen;
}

std::shared_ptr<WebOutlet> WebOutlet::open(const WebSettings& settings, const WebPlaces& places,
                                           std::string& problem) {
    problem.clear();
    if (settings.listen.empty()) return nullptr;
    ListenAddress address;
    std::string why;
    if (!parseListenAddress(settings.listen, address, why)) {
        problem = "korvel: web: [web] listen " + why;
        return nullptr;
    }
    std::string password;
    if (!settings.passwordFile.empty() && !readWebPassword(settings.passwordFile, password, why)) {
        problem = "korvel: web: the password file " + settings.passwordFile + " cannot be read: " + why;
        return nullptr;
    }
    if (!address.loopback && password.empty()) {
        problem = "korvel: web: [web] listen " + settings.listen + " is not a loopback address and needs a password";
        return nullptr;
    }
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
    std::vector<std::string> environment;
    if (!places.korvelConf.empty()) environment.push_back("KORVEL_CONF=" + places.korvelConf);
    options.run = [environment](const std::string& program, const std::vector<std::string>& args,
                                const CommandLimits& limits) { return runCommand(program, args, environment, limits); };
    options.now = monotonicSecondsNow;
    options.today = localDateText;
    WebServerOptions serverOptions;
    serverOptions.address = address;
    serverOptions.tlsCertFile = settings.tlsCertFile;
    serverOptions.tlsKeyFile = settings.tlsKeyFile;
    serverOptions.maxConnections = settings.maxConnections;
    serverOptions.maxEventStreams = std::max(1, settings.maxConnections / 2);
    outlet->api_ = std::make_shared<WebApi>(*outlet->state_, options);
    outlet->server_ = WebServer::start(outlet->api_, outlet->state_, serverOptions, problem);
    if (!outlet->server_) return nullptr;
    return outlet;
}

WebOutlet::~WebOutlet() { finish(0); }

void WebOutlet::ringing(bool ringing) { state_->ringing(ringing, localTimeText()); }
void WebOutlet::caller(const dos::CallerReport& caller) { state_->caller(caller, localTimeText()); }
void WebOutlet::screening(const dos::ScreeningReport& screening) {
    state_->screening(screening, localTimeText());
}
void WebOutlet::call(const dos::CallReport& call) { state_->call(call); }
void WebOutlet::lineState(const dos::LineState& state) { state_->lineState(state); }
void WebOutlet::status(const std::string& line) { state_->status(line); }
void WebOutlet::warning(const std::string& line) { state_->warning(line); }

void WebOutlet::finish(double grace) {
    if (server_) server_->stop(grace);
}
