#include "platform/web/web_api.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

struct Ran {
    std::string program;
    std::vector<std::string> args;
};

class WebApiTest : public ::testing::Test {
protected:
    WebApi& api(const std::string& password = "") {
        WebApiOptions o;
        o.port = 8080;
        o.loopback = password.empty();
        o.user = "korvel";
        o.password = password;
        o.korvel = "/usr/bin/korvel";
        o.korvelSim = "/usr/bin/korvel-sim";
        o.configuration = "TOLVERN.CFG";
        o.history = history;
        o.run = [this](const std::string& program, const std::vector<std::string>& args, const CommandLimits&) {
            ran.push_back({program, args});
            return answer;
        };
        o.now = [] { return 100LL; };
        o.today = [] { return std::string("2027-01-04"); };
        api_ = std::make_unique<WebApi>(state, o);
        return *api_;
    }
    static WebRequest get(const std::string& path) {
        WebRequest r;
        r.method = "GET";
        r.path = path;
        r.headers["host"] = "127.0.0.1:8080";
        return r;
    }
    static std::string header(const WebResponse& r, const std::string& name) {
        for (const auto& [n, v] : r.headers)
            if (n == name) return v;
        return "";
    }
    // A change as the page's own script sends it, in the session it opened.
    WebRequest change(const std::string& body) {
        WebResponse opened = api_->handle(get("/api/session"));
        std::string cookie = header(opened, "Set-Cookie");
        WebRequest r = get("/api/lists");
        r.method = "POST";
        r.body = body;
        r.headers["cookie"] = cookie.substr(0, cookie.find(';'));
        r.headers["origin"] = "http://127.0.0.1:8080";
        r.headers["sec-fetch-site"] = "same-origin";
        r.headers["content-type"] = "application/json";
        r.headers["x-korvel-token"] = nlohmann::json::parse(opened.body)["token"];
        return r;
    }

    WebState state;
    std::string history = std::string(KORVEL_SOURCE_DIR) + "/README.md";  // a file that is there
    std::vector<Ran> ran;
    CommandResult answer{true, false, false, 0, "", ""};
    std::unique_ptr<WebApi> api_;
};

TEST_F(WebApiTest, EachPathItsAnswer) {
    api();
    struct Case {
        std::string method, path;
        int status;
        std::string type;
    };
    for (const Case& c : std::vector<Case>{
             {"GET", "/", 200, "text/html; charset=utf-8"},
             {"GET", "/index.html", 200, "text/html; charset=utf-8"},
             {"HEAD", "/", 200, "text/html; charset=utf-8"},
             {"GET", "/app.js", 200, "text/javascript; charset=utf-8"},
             {"GET", "/style.css", 200, "text/css; charset=utf-8"},
             {"GET", "/icon.svg", 200, "image/svg+xml"},
             {"GET", "/api/state", 200, "application/json"},
             {"GET", "/api/line", 200, "application/json"},
             {"GET", "/api/session", 200, "application/json"},
             {"GET", "/api/events", 200, "text/event-stream"},
             {"GET", "/app.js/", 404, "text/html; charset=utf-8"},
             {"GET", "/../etc/passwd", 404, "text/html; charset=utf-8"},
             {"POST", "/api/state", 405, "text/plain; charset=utf-8"},
             {"PUT", "/api/lists", 405, "text/plain; charset=utf-8"},
             {"DELETE", "/", 405, "text/plain; charset=utf-8"},
         }) {
        WebRequest r = get(c.path);
        r.method = c.method;
        WebResponse w = api_->handle(r);
        EXPECT_EQ(w.status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(w.type, c.type) << c.method << " " << c.path;
        // Every answer, refusals too, carries the policy.
        EXPECT_NE(header(w, "Content-Security-Policy").find("default-src 'none'"), std::string::npos);
        EXPECT_EQ(header(w, "X-Content-Type-Options"), "nosniff");
    }
    EXPECT_EQ(api_->handle(get("/api/state")).body, state.stateJson());
    WebResponse events = api_->handle(get("/api/events"));
    EXPECT_TRUE(events.eventStream);
    EXPECT_EQ(events.body.rfind("retry: 2000\n\nevent: line\nid: 0\ndata: {", 0), 0u);
}

TEST_F(WebApiTest, WhatIsAskedForComesBackAsText) {
    api();
    WebResponse w = api_->handle(get("/<script>alert('x')</script>&"));
    EXPECT_EQ(w.status, 404);
    EXPECT_NE(w.body.find("<code>/&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;</code>"), std::string::npos);
    EXPECT_EQ(w.body.find("<script>"), std::string::npos);
    EXPECT_EQ(htmlEscape("\"a\" & <b>"), "&quot;a&quot; &amp; &lt;b&gt;");
    EXPECT_EQ(percentDecode("a%20b+c%zz%4", true), "a b c%zz%4");
    EXPECT_EQ(percentDecode("a+b", false), "a+b");
}

TEST_F(WebApiTest, TheHostAndTheLogin) {
    api();
    WebRequest other = get("/api/state");
    other.headers["host"] = "rebound.example:8080";
    EXPECT_EQ(api_->handle(other).status, 421);

    api("s3cret");
    WebRequest r = get("/api/state");
    r.headers["host"] = "korvel.home:8080";
    WebResponse refused = api_->handle(r);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(header(refused, "WWW-Authenticate"), "Basic realm=\"korvel\", charset=\"UTF-8\"");
    EXPECT_EQ(refused.body.find("s3cret"), std::string::npos);
    r.headers["authorization"] = "Basic a29ydmVsOnMzY3JldA==";
    EXPECT_EQ(api_->handle(r).status, 200);
}

TEST_F(WebApiTest, TheSessionIsACookieTheScriptsOfOtherSitesCannotRead) {
    api();
    WebResponse first = api_->handle(get("/api/session"));
    std::string cookie = header(first, "Set-Cookie");
    EXPECT_EQ(cookie.find("korvel-session="), 0u);
    EXPECT_NE(cookie.find("; HttpOnly; SameSite=Strict"), std::string::npos);
    EXPECT_EQ(cookie.find("Secure"), std::string::npos);
    std::string token = nlohmann::json::parse(first.body)["token"];
    EXPECT_EQ(token.size(), 64u);
    WebRequest again = get("/api/session");
    again.headers["cookie"] = cookie.substr(0, cookie.find(';'));
    WebResponse second = api_->handle(again);
    EXPECT_EQ(header(second, "Set-Cookie"), "");
    EXPECT_EQ(nlohmann::json::parse(second.body)["token"], token);
    WebRequest overTls = get("/api/session");
    overTls.tls = true;
    EXPECT_NE(header(api_->handle(overTls), "Set-Cookie").find("; Secure"), std::string::npos);
}

TEST_F(WebApiTest, AListIsChangedOnlyByThePageItself) {
    api();
    answer.output = "added to the block list blocked.txt (line 1): 5551234 car warranty\n";
    WebResponse done = api_->handle(change(R"({"action":"block","number":"5551234","text":"car warranty"})"));
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(done.body,
              R"({"done":true,"said":["added to the block list blocked.txt (line 1): 5551234 car warranty"]})");
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].program, "/usr/bin/korvel");
    EXPECT_EQ(ran[0].args, (std::vector<std::string>{"--block", "5551234", "car warranty"}));

    api_->handle(change(R"({"action":"unlist","number":"1900*","text":"ignored"})"));
    EXPECT_EQ(ran.back().args, (std::vector<std::string>{"--unlist", "1900*"}));
    answer.exitCode = 1;
    answer.output = "";
    answer.errors = "the allow list friends.txt cannot be changed: it is a directory\n";
    WebResponse failed = api_->handle(change(R"({"action":"allow","number":"5551234"})"));
    EXPECT_EQ(failed.status, 422);
    EXPECT_EQ(failed.body,
              R"({"done":false,"said":["the allow list friends.txt cannot be changed: it is a directory"]})");
    size_t runs = ran.size();

    struct Case {
        std::string field, value, body;
        int status;
    };
    for (const Case& c : std::vector<Case>{
             {"origin", "http://evil.example", "", 403},
             {"sec-fetch-site", "cross-site", "", 403},
             {"x-korvel-token", "guess", "", 403},
             {"cookie", "korvel-session=forged", "", 403},
             {"content-type", "text/plain", "", 415},
             {"", "", "not json", 400},
             {"", "", R"({"action":"delete","number":"5551234"})", 400},
             {"", "", R"({"action":"block","number":5551234})", 400},
             {"", "", R"(["block","5551234"])", 400},
         }) {
        WebRequest r = change(c.body.empty() ? R"({"action":"block","number":"5551234"})" : c.body);
        if (!c.field.empty()) r.headers[c.field] = c.value;
        EXPECT_EQ(api_->handle(r).status, c.status) << c.field << " " << c.value << " " << c.body;
    }
    EXPECT_EQ(ran.size(), runs);  // none of them ran anything
}

TEST_F(WebApiTest, TheCallsAreKorvelsOwnAndSearchedHere) {
    api();
    answer.output = R"([{"time":"2027-01-04T09:00:00","number":"555-123-4567","name":"SMITH JOHN"},
                        {"time":"2027-01-04T08:00:00","number":"5559876","name":"<b>Jones</b>"},
                        {"time":"2027-01-03T08:00:00","number":"","name":"","privacy":"private"}])";
    WebRequest r = get("/api/calls");
    r.query = {{"day", "2027-01-04"}, {"cadence", "SL"}, {"limit", "2"}};
    WebResponse w = api_->handle(r);
    EXPECT_EQ(w.status, 200);
    EXPECT_EQ(ran.back().args, (std::vector<std::string>{"--calls", "--format", "json", "--since", "2027-01-04",
                                                         "--until", "2027-01-04", "--cadence", "SL", "--limit", "3"}));
    EXPECT_EQ(nlohmann::json::parse(w.body).size(), 2u);
    EXPECT_EQ(header(w, "X-Korvel-More"), "1");

    struct Case {
        std::string q;
        size_t found;
    };
    for (const Case& c : std::vector<Case>{{"1234567", 1}, {"123-45", 1}, {"smith", 1}, {"jones", 1}, {"zz", 0}}) {
        WebRequest s = get("/api/calls");
        s.query = {{"q", c.q}};
        WebResponse found = api_->handle(s);
        EXPECT_EQ(nlohmann::json::parse(found.body).size(), c.found) << c.q;
        EXPECT_EQ(ran.back().args.back(), "20000");
    }
    for (const auto& bad : std::vector<std::map<std::string, std::string>>{{{"day", "04/01/2027"}},
                                                                           {{"cadence", "XX"}},
                                                                           {{"limit", "0"}},
                                                                           {{"limit", "501"}},
                                                                           {{"offset", "-1"}},
                                                                           {{"q", std::string(65, 'a')}}}) {
        WebRequest b = get("/api/calls");
        b.query = bad;
        EXPECT_EQ(api_->handle(b).status, 400) << bad.begin()->first;
    }
    // No file yet is no call yet; no history at all is said.
    history = "/nonexistent/calls.sqlite";
    api();
    size_t runs = ran.size();
    WebResponse empty = api_->handle(get("/api/calls"));
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, "[]");
    EXPECT_EQ(ran.size(), runs);
    history = "";
    api();
    EXPECT_EQ(api_->handle(get("/api/calls")).body,
              R"x({"error":"korvel keeps no call history ([history] database is \"\")"})x");
    history = std::string(KORVEL_SOURCE_DIR) + "/README.md";
    api();
    answer.exitCode = 2;
    answer.errors = "korvel: no history\n";
    WebResponse missing = api_->handle(get("/api/calls"));
    EXPECT_EQ(missing.status, 503);
    EXPECT_EQ(missing.body, R"({"error":"the history could not be read: korvel: no history"})");
}

TEST_F(WebApiTest, TheWeekIsTheDryRunMadeOnceADay) {
    api();
    answer.output =
        "Dry run of TOLVERN.CFG: seven days of monitoring from Monday 2027-01-04 00:00, as /G:M would run it, "
        "with no calls.\n\nMonday 2027-01-04\n  09:00  forwarding on: calls go to 555-0100\n  17:01  forwarding "
        "off\n\nTuesday 2027-01-05\n  nothing happens\n\nAt the end of the week forwarding is still on to 555-0100.\n";
    WebResponse w = api_->handle(get("/api/week"));
    EXPECT_EQ(w.status, 200);
    EXPECT_EQ(ran.back().args, (std::vector<std::string>{"--week", "TOLVERN.CFG", "--from", "2027-01-04"}));
    nlohmann::json week = nlohmann::json::parse(w.body);
    EXPECT_EQ(week["days"].size(), 2u);
    EXPECT_EQ(week["days"][0]["day"], "Monday 2027-01-04");
    EXPECT_EQ(week["days"][0]["events"][1]["time"], "17:01");
    EXPECT_EQ(week["days"][0]["events"][1]["text"], "forwarding off");
    EXPECT_EQ(week["days"][1]["events"][0]["text"], "nothing happens");
    EXPECT_EQ(week["after"], "At the end of the week forwarding is still on to 555-0100.");
    api_->handle(get("/api/week"));
    EXPECT_EQ(ran.size(), 1u);  // the same day, the same configuration
}

}  // namespace
