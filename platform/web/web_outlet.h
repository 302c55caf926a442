// The web page as an outlet of a call: it takes the call service's reports
// as they come (web_state.h) and serves them (web_server.h) on threads of
// its own. Taking a report never waits for the page's clients.
#pragma once

#include <memory>
#include <string>

#include "platform/dos.h"
#include "platform/settings/korvel_conf.h"
#include "platform/web/web_server.h"
#include "platform/web/web_state.h"

// Where the page finds what it runs and reads.
struct WebPlaces {
    std::string korvelConf;     // the korvel.conf read, "" for none: the programs it runs read the same
    std::string configuration;  // the configuration monitoring reads, for the dry run of its week
};

class WebOutlet {
public:
    // The page korvel.conf's [web] asks for, listening; nullptr when it asks
    // for none, or with `problem` (one line) when it cannot be served.
    static std::shared_ptr<WebOutlet> open(const WebSettings& settings, const WebPlaces& places,
                                           std::string& problem);
    ~WebOutlet();

    void ringing(bool ringing);
    void caller(const dos::CallerReport& caller);
    void screening(const dos::ScreeningReport& screening);
    void call(const dos::CallReport& call);
    void lineState(const dos::LineState& state);
    void status(const std::string& line);
    void warning(const std::string& line);
    // The end of the program: the clients are let go, the threads given up
    // to `grace` seconds; once.
    void finish(double grace);

    int port() const { return server_->port(); }
    const WebState& state() const { return *state_; }

private:
    WebOutlet() = default;
    std::shared_ptr<WebState> state_;
    std::shared_ptr<WebApi> api_;
    std::shared_ptr<WebServer> server_;
};

// The local time now, "2026-12-26T09:15:02", and today's date.
std::string localTimeText();
std::string localDateText();
// A password file's first line; false with why when it cannot be had: it
// must be a regular file of at most 4 KiB.
bool readWebPassword(const std::string& path, std::string& password, std::string& why);
// The configuration monitoring reads: the /C: switch of this process's
// command line when it has one, otherwise `fallback`; its name matched to
// the directory's ignoring case, as the program's file services match it.
std::string configurationInUse(const std::string& fallback);
