#include "platform/web/web_api.h"

#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "platform/feed/feed_json.h"
#include "platform/web/web_assets.h"

namespace {
using Json = FeedJson;

constexpr const char* SESSION_COOKIE = "korvel-session";
constexpr size_t SESSIONS_KEPT = 64;
// A name search looks through this many of the newest calls.
constexpr long long NAME_SEARCH_DEPTH = 20000;
constexpr long long LARGEST_PAGE = 500;

WebResponse text(int status, const std::string& body) {
    WebResponse r;
    r.status = status;
    r.type = "text/plain; charset=utf-8";
    r.body = body + "\n";
    return r;
}

WebResponse json(int status, const std::string& body) {
    WebResponse r;
    r.status = status;
    r.type = "application/json";
    r.body = body;
    return r;
}

WebResponse jsonError(int status, const std::string& why) { return json(status, jsonLine(Json{{"error", why}})); }

// An error page for a person who typed an address: what was asked for, as text.
WebResponse notFound(const std::string& path) {
    WebResponse r;
    r.status = 404;
    r.type = "text/html; charset=utf-8";
    r.body =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Not found</title></head><body><p>korvel has "
        "no page <code>" +
        htmlEscape(path) + "</code>; the line is at <a href=\"/\">/</a>.</p></body></html>\n";
    return r;
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool isDay(const std::string& s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (i != 4 && i != 7 && (s[i] < '0' || s[i] > '9')) return false;
    return true;
}

bool wholeNumber(const std::string& s, long long low, long long high, long long& value) {
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    value = std::stoll(s);
    return value >= low && value <= high;
}

std::string lines(const std::string& a, const std::string& b) {
    std::string all = a + b;
    while (!all.empty() && all.back() == '\n') all.pop_back();
    return all;
}

// What a command said went wrong: its first line, which says why (a usage
// text after it says nothing more to the page).
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Digits alone, to find a number however it is spelt.
std::string digitsOf(const std::string& s) {
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}
}  // namespace

const std::vector<std::pair<std::string, std::string>>& securityHeaders() {
    static const std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Security-Policy",
         "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
         "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"X-Frame-Options", "DENY"},
        {"Referrer-Policy", "no-referrer"},
        {"Cross-Origin-Opener-Policy", "same-origin"},
        {"Cross-Origin-Resource-Policy", "same-origin"},
        {"Cache-Control", "no-store"},
    };
    return headers;
}

std::string percentDecode(const std::string& text, bool plusIsSpace) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        auto hex = [](char h) -> int {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            return -1;
        };
        if (c == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string htmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string weekJson(const std::string& dryRunText) {
    Json days = Json::array();
    std::string heading, after;
    for (const std::string& line : splitLines(dryRunText)) {
        if (line.empty()) continue;
        if (line.rfind("Dry run of ", 0) == 0) {
            heading = line;
        } else if (line.rfind("  ", 0) == 0 && !days.empty()) {
            std::string item = line.substr(2);
            Json event;
            if (item.size() > 7 && item[2] == ':' && item.substr(5, 2) == "  ")
                event = Json{{"time", item.substr(0, 5)}, {"text", item.substr(7)}};
            else
                event = Json{{"time", ""}, {"text", item}};
            days.back()["events"].push_back(event);
        } else if (line[0] != ' ' && line.find(' ') != std::string::npos && isDay(line.substr(line.rfind(' ') + 1))) {
            days.push_back(Json{{"day", line}, {"date", line.substr(line.rfind(' ') + 1)}, {"events", Json::array()}});
        } else {
            after += (after.empty() ? "" : " ") + line;
        }
    }
    return jsonLine(Json{{"heading", heading}, {"days", days}, {"after", after}});
}

WebApi::WebApi(WebState& state, WebApiOptions options)
    : state_(state), options_(std::move(options)), sessions_(SESSIONS_KEPT, randomBytes) {}

WebResponse WebApi::handle(const WebRequest& request) {
    WebResponse response;
    std::string sessionId = cookieValue(headerField(request.headers, "cookie"), SESSION_COOKIE);
    if (!hostAllowed(headerField(request.headers, "host"), options_.port, options_.loopback)) {
        response = text(421, "korvel answers only to the address it listens on");
    } else if (!options_.password.empty() &&
               !basicLoginMatches(headerField(request.headers, "authorization"), options_.user, options_.password)) {
        response = text(401, "korvel: this page needs its login");
        response.headers.push_back({"WWW-Authenticate", "Basic realm=\"korvel\", charset=\"UTF-8\""});
    } else if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
        response = text(405, "korvel's page takes GET and POST only");
        response.headers.push_back({"Allow", "GET, HEAD, POST"});
    } else {
        response = route(request, sessionId);
    }
    for (const auto& header : securityHeaders()) response.headers.push_back(header);
    return response;
}

WebResponse WebApi::route(const WebRequest& request, const std::string& sessionId) {
    const std::string& path = request.path;
    bool get = request.method == "GET" || request.method == "HEAD";
    if (request.method == "POST") {
        if (path == "/api/lists") return changeList(request, sessionId);
        return text(405, "nothing to change at " + path);
    }
    if (!get) return text(405, "korvel's page takes GET and POST only");
    if (const WebAsset* asset = findWebAsset(path == "/" ? "/index.html" : path)) {
        WebResponse r;
        r.type = asset->type;
        r.body.assign(reinterpret_cast<const char*>(asset->data), asset->size);
        return r;
    }
    if (path == "/api/session") {
        std::string id = sessionId;
        return session(request, id);
    }
    if (path == "/api/state") return json(200, state_.stateJson());
    if (path == "/api/line") return json(200, state_.lineJson());
    if (path == "/api/events") return events(request);
    if (path == "/api/calls") return calls(request);
    if (path == "/api/week") return week();
    if (path == "/api/lists") return lists();
    return notFound(path);
}

WebResponse WebApi::session(const WebRequest& request, std::string& sessionId) {
    std::lock_guard<std::mutex> lock(mutex_);
    long long now = options_.now();
    std::string token = sessions_.tokenOf(sessionId, now);
    WebResponse r;
    if (token.empty()) {
        sessionId = sessions_.open(now, token);
        r.headers.push_back({"Set-Cookie", std::string(SESSION_COOKIE) + "=" + sessionId +
                                               "; Path=/; HttpOnly; SameSite=Strict" +
                                               (request.tls ? "; Secure" : "")});
    }
    r.type = "application/json";
    r.body = jsonLine(Json{{"token", token}});
    return r;
}

WebResponse WebApi::events(const WebRequest&) {
    std::string line = state_.lineJson();
    uint64_t id = Json::parse(line).value("id", uint64_t{0});
    WebResponse r;
    r.type = "text/event-stream";
    r.eventStream = true;
    r.streamAfter = id;
    r.body = "retry: 2000\n\nevent: line\nid: " + std::to_string(id) + "\ndata: " + line + "\n\n";
    return r;
}

WebResponse WebApi::calls(const WebRequest& request) {
    auto param = [&](const std::string& name) {
        auto it = request.query.find(name);
        return it == request.query.end() ? std::string() : it->second;
    };
    long long limit = 50, offset = 0;
    if (!param("limit").empty() && !wholeNumber(param("limit"), 1, LARGEST_PAGE, limit))
        return jsonError(400, "limit must be a whole number from 1 to 500");
    if (!param("offset").empty() && !wholeNumber(param("offset"), 0, 100000000, offset))
        return jsonError(400, "offset must be a whole number");
    std::string day = param("day"), cadence = param("cadence"), search = param("q");
    std::vector<std::string> args{"--calls", "--format", "json"};
    if (!day.empty()) {
        if (!isDay(day)) return jsonError(400, "day must be YYYY-MM-DD");
        args.insert(args.end(), {"--since", day, "--until", day});
    }
    if (!cadence.empty()) {
        if (cadence != "LL" && cadence != "SS" && cadence != "SL")
            return jsonError(400, "cadence must be LL, SS or SL");
        args.insert(args.end(), {"--cadence", cadence});
    }
    if (search.size() > 64) return jsonError(400, "the search is at most 64 characters");
    if (options_.history.empty()) return jsonError(503, "korvel keeps no call history ([history] database is \"\")");
    // No file yet: no call has come since the history was begun.
    struct stat st {};
    if (stat(options_.history.c_str(), &st) != 0) {
        WebResponse none = json(200, "[]");
        none.headers.push_back({"X-Korvel-More", "0"});
        return none;
    }
    // A search is of the number's digits or of a part of the name, whichever
    // the call has: the history is read to a depth and searched here.
    long long wanted = search.empty() ? offset + limit + 1 : NAME_SEARCH_DEPTH;
    args.insert(args.end(), {"--limit", std::to_string(wanted)});
    CommandResult run = options_.run(options_.korvel, args, CommandLimits{20, 64u << 20});
    if (!run.started || run.timedOut || run.cut || run.exitCode != 0)
        return jsonError(503, "the history could not be read: " +
                                  (run.timedOut ? std::string("korvel --calls took too long")
                                                : firstLine(lines(run.errors, run.started ? "" : run.output))));
    Json all = Json::parse(run.output, nullptr, false);
    if (!all.is_array()) return jsonError(503, "the history could not be read: korvel --calls gave no list");
    Json matched = Json::array();
    std::string needle = lower(search), needleDigits = digitsOf(search);
    for (auto& call : all) {
        if (!search.empty()) {
            std::string number = call.value("number", ""), name = call.value("name", "");
            std::string listed = call.value("listed_name", "");
            bool hit = (!needleDigits.empty() && digitsOf(number).find(needleDigits) != std::string::npos) ||
                       lower(name).find(needle) != std::string::npos ||
                       (!listed.empty() && lower(listed).find(needle) != std::string::npos);
            if (!hit) continue;
        }
        matched.push_back(call);
    }
    Json page = Json::array();
    for (long long i = offset; i < static_cast<long long>(matched.size()) && i < offset + limit; ++i)
        page.push_back(matched[static_cast<size_t>(i)]);
    WebResponse r = json(200, jsonLine(page));
    r.headers.push_back({"X-Korvel-More", static_cast<long long>(matched.size()) > offset + limit ? "1" : "0"});
    return r;
}

WebResponse WebApi::week() {
    struct stat st {};
    std::string identity = "none";
    if (stat(options_.configuration.c_str(), &st) == 0)
        identity = std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
                   std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    std::string today = options_.today();
    std::string key = today + "|" + identity;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (week_.key == key) return json(200, week_.json);
    }
    CommandResult run = options_.run(options_.korvelSim, {"--week", options_.configuration, "--from", today},
                                     CommandLimits{60, 1u << 20});
    if (!run.started || run.timedOut || run.exitCode != 0)
        return jsonError(503, "the dry run could not be made: " +
                                  (run.timedOut ? std::string("korvel-sim --week took too long")
                                                : firstLine(lines(run.errors, run.started ? "" : run.output))));
    std::string body = weekJson(run.output);
    std::lock_guard<std::mutex> lock(mutex_);
    week_ = {key, body};
    return json(200, body);
}

WebResponse WebApi::lists() {
    CommandResult run = options_.run(options_.korvel, {"--lists", "--format", "json"}, CommandLimits{20, 32u << 20});
    if (!run.started || run.timedOut || run.cut)
        return jsonError(503, "the lists could not be read: " + firstLine(lines(run.errors, run.output)));
    Json body = Json::parse(run.output, nullptr, false);
    if (!body.is_object()) return jsonError(503, "the lists could not be read: " + firstLine(run.errors));
    return json(200, run.output);
}

WebResponse WebApi::changeList(const WebRequest& request, const std::string& sessionId) {
    std::string token;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        token = sessions_.tokenOf(sessionId, options_.now());
    }
    ChangeCheck check{request.tls ? "https" : "http", token};
    if (std::string why = changeRefusedBecause(request.headers, check); !why.empty())
        return jsonError(403, "refused: " + why);
    if (headerField(request.headers, "content-type").rfind("application/json", 0) != 0)
        return jsonError(415, "a change is sent as application/json");
    Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body["action"].is_string() || !body["number"].is_string() ||
        (body.contains("text") && !body["text"].is_string()))
        return jsonError(400,
                         "a change is {\"action\": \"block\", \"allow\" or \"unlist\", \"number\": ..., "
                         "\"text\": ...}");
    std::string action = body["action"], number = body["number"], note = body.value("text", "");
    std::vector<std::string> args;
    if (action == "block" || action == "allow")
        args = {"--" + action, number};
    else if (action == "unlist")
        args = {"--unlist", number};
    else
        return jsonError(400, "the action is \"block\", \"allow\" or \"unlist\"");
    if (!note.empty() && action != "unlist") args.push_back(note);
    std::lock_guard<std::mutex> one(listEdits_);
    CommandResult run = options_.run(options_.korvel, args, CommandLimits{20, 1u << 20});
    if (!run.started || run.timedOut) return jsonError(503, "the list could not be changed: " + run.output);
    Json said = Json::array();
    for (const std::string& l : splitLines(lines(run.output, run.errors))) said.push_back(l);
    return json(run.exitCode == 0 ? 200 : 422, jsonLine(Json{{"done", run.exitCode == 0}, {"said", said}}));
}
