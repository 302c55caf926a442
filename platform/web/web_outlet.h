// The web page as an outlet of a call: it reads the feed's events
// (web_state.h) and serves them (web_server.h) on threads of its own.
// Taking an event never waits for the page's clients. Beside the feed it
// hears what the service manager is told (the status line, the warnings),
// which tells of a port that is missing and why.
#pragma once

#include <memory>
#include <string>

#include "platform/feed/outlet.h"
#include "platform/settings/korvel_conf.h"
#include "platform/web/web_server.h"
#include "platform/web/web_state.h"

// Where the page finds what it runs and reads.
struct WebPlaces {
    std::string korvelConf;     // the korvel.conf read, "" for none: the programs it runs read the same
    std::string configuration;  // the configuration monitoring reads, for the dry run of its week
    std::string history;        // the call history's file, "" for none
};

class WebOutlet : public Outlet {
public:
    // The page korvel.conf's [web] asks for, listening; nullptr when it asks
    // for none, or with `problem` (one line) when it cannot be served.
    static std::shared_ptr<WebOutlet> open(const WebSettings& settings, const WebPlaces& places, std::string& problem);
    ~WebOutlet() override;

    void take(const FeedEvent& event) override;
    bool wantsLineState() const override { return true; }
    void beginFinish() override;
    void awaitFinish(double seconds) override;

    void status(const std::string& line);
    void warning(const std::string& line);

    int port() const { return server_->port(); }
    const WebState& state() const { return *state_; }

private:
    WebOutlet() = default;
    std::shared_ptr<WebState> state_;
    std::shared_ptr<WebApi> api_;
    std::shared_ptr<WebServer> server_;
};

// An event's local time, "2026-12-26T09:15:02".
std::string localTimeOf(const FeedTime& at);
std::string localDateText();
// The configuration monitoring reads: the /C: switch of this process's
// command line when it has one, otherwise `fallback`; its name matched to
// the directory's ignoring case, as the program's file services match it.
std::string configurationInUse(const std::string& fallback);
