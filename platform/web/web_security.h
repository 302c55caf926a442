// What the web page's requests are checked against: the login, the
// session's token that every change carries, where a request comes from,
// and the host it names. Pure, so that every rule is tested on its own.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

// A request's header fields, by their names in lower case.
using HeaderFields = std::map<std::string, std::string>;

// The value of a header field, "" when it is missing.
std::string headerField(const HeaderFields& fields, const std::string& lowerName);

// Compares two texts in a time that depends on their lengths alone, so that
// how long a refusal takes tells nothing of where the texts differ.
bool sameSecret(const std::string& a, const std::string& b);

// "Authorization: Basic ..." against the user and password; false for a
// missing or malformed field as for a wrong login.
bool basicLoginMatches(const std::string& authorization, const std::string& user, const std::string& password);
// The field's base64 decoded; false for text that is no base64.
bool decodeBase64(const std::string& text, std::string& decoded);

// Whether the Host field names the page as its listen address lets it be
// reached. Listening on the loopback, only a loopback name with the port
// will do: another site whose name was made to lead to 127.0.0.1 would
// otherwise read the page as its own.
bool hostAllowed(const std::string& host, int port, bool loopbackListen);

// Why a request that changes something is refused, "" when it may go on:
// the browser says it comes from this page's own origin (Sec-Fetch-Site,
// where sent, and Origin, which must be sent), and it carries its session's
// token, which only this page's scripts can have read.
struct ChangeCheck {
    std::string scheme;        // "http" or "https"
    std::string sessionToken;  // the token of the session its cookie names; "" for none
};
std::string changeRefusedBecause(const HeaderFields& fields, const ChangeCheck& check);

// The value of one cookie in a Cookie field, "" when it is not there.
std::string cookieValue(const std::string& cookieField, const std::string& name);

// The sessions of the page: a random id in a cookie (HttpOnly,
// SameSite=Strict) and a random token the page's script reads once and
// sends with every change. At most `capacity` are kept; the one used
// longest ago goes first. Not thread-safe: its owner locks.
class WebSessions {
public:
    using Random = std::function<std::string(size_t bytes)>;  // that many random bytes
    explicit WebSessions(size_t capacity, Random random);

    // The token of the session `id` names; "" when there is none.
    std::string tokenOf(const std::string& id, long long now);
    // A new session: its id, and its token in `token`.
    std::string open(long long now, std::string& token);

private:
    struct Session {
        std::string token;
        long long lastUsed = 0;
    };
    size_t capacity_;
    Random random_;
    std::map<std::string, Session> sessions_;
};

// That many random bytes from the system's generator.
std::string randomBytes(size_t bytes);
// Bytes as lower-case hex.
std::string hexText(const std::string& bytes);
