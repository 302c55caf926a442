// The web page's routes: which request gets what answer, with every check
// of web_security.h on the way. Pure but for what it is given (the line's
// state, the programs it runs), so that the routing is tested without a
// socket; web_server.h carries requests to it and its answers back.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/web/web_command.h"
#include "platform/web/web_security.h"
#include "platform/web/web_state.h"

struct WebRequest {
    std::string method;                        // "GET", "HEAD", "POST", ...
    std::string path;                          // without the query
    std::map<std::string, std::string> query;  // decoded
    HeaderFields headers;                      // names in lower case
    std::string body;
    bool tls = false;
};

struct WebResponse {
    int status = 200;
    std::string type;  // Content-Type; "" with no body
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // The event stream: the server writes `body` (the stream's first
    // event) and then the events after `streamAfter` as they come.
    bool eventStream = false;
    uint64_t streamAfter = 0;
};

// What the routes run: a program with arguments, as runCommand does.
using CommandRunner = std::function<CommandResult(const std::string& program, const std::vector<std::string>& args,
                                                  const CommandLimits& limits)>;

struct WebApiOptions {
    int port = 0;
    bool loopback = true;
    std::string user;           // with a password: the HTTP basic login
    std::string password;       // "" : no login (loopback only)
    std::string korvel;         // the program run for --calls and the lists
    std::string korvelSim;      // the program run for the dry run
    std::string configuration;  // TOLVERN.CFG as monitoring reads it, for the dry run
    std::string history;        // the call history's file; "" when korvel keeps none
    CommandRunner run;
    std::function<long long()> now;      // seconds, for the sessions
    std::function<std::string()> today;  // "YYYY-MM-DD", for the dry run
};

// The security headers every answer carries.
const std::vector<std::pair<std::string, std::string>>& securityHeaders();

class WebApi {
public:
    WebApi(WebState& state, WebApiOptions options);
    WebResponse handle(const WebRequest& request);

private:
    WebResponse route(const WebRequest& request, const std::string& sessionId);
    WebResponse session(const WebRequest& request, std::string& sessionId);
    WebResponse calls(const WebRequest& request);
    WebResponse week();
    WebResponse lists();
    WebResponse changeList(const WebRequest& request, const std::string& sessionId);
    WebResponse events(const WebRequest& request);

    WebState& state_;
    WebApiOptions options_;
    std::mutex mutex_;  // the sessions and the week's cache
    WebSessions sessions_;
    std::mutex listEdits_;  // one change of the lists at a time
    struct WeekCache {
        std::string key;  // the day and the configuration's identity
        std::string json;
    } week_;
};

// Decoding and encoding of what a URL and a form carry.
std::string percentDecode(const std::string& text, bool plusIsSpace);
std::string htmlEscape(const std::string& text);

// The dry run's text as JSON: {"heading": ..., "days": [{"day": "Monday
// 2026-12-28", "events": [{"time": "09:00", "text": ...}]}], "after": ...}.
std::string weekJson(const std::string& dryRunText);
