/*
 * Checks a request's text against the page's rules and keeps its sessions. Most functions here
 * work on their arguments alone; randomBytes asks the system, and WebSessions holds a map that its
 * caller must lock. The pieces fit together around a change: cookieValue gets the session's id out
 * of the Cookie field, tokenOf turns it into the session's token, and changeRefusedBecause
 * compares that with the token the request carries. Refusals are return values, while a lack of
 * random bytes is an exception.
 */
#include "platform/web/web_security.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

std::string headerField(const HeaderFields& fields, const std::string& lowerName) {
    // The lookup is exact, so the name must be given in lower case, as the map's keys are.
    auto it = fields.find(lowerName);
    return it == fields.end() ? "" : it->second;
}

bool sameSecret(const std::string& a, const std::string& b) {
    // Starting from the lengths matters because the shorter text is read as if filled up with
    // zeros: without it a text and the same text with a zero byte after it would count as equal.
    unsigned char differ = a.size() == b.size() ? 0 : 1;
    size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // Differences are gathered and the loop goes on to the end; leaving at the first one would
        // make the time show how much of a guess was right.
        differ |= static_cast<unsigned char>(x ^ y);
    }
    return differ == 0;
}

bool decodeBase64(const std::string& text, std::string& decoded) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    decoded.clear();
    // Padding is required, so a text whose length is no multiple of 4 is refused. An empty text
    // passes and decodes to nothing.
    if (text.size() % 4 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + static_cast<size_t>(k)];
            // Padding may stand only in the last two places of the last group. Its value of 0
            // fills the bits, and pad later says how many bytes to leave out.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad) return false;  // a letter after padding
            v[k] = value(c);
            if (v[k] < 0) return false;
        }
        // Bits beyond the last byte must be 0: one text for one login.
        if ((pad == 2 && (v[1] & 0xF) != 0) || (pad == 1 && (v[2] & 0x3) != 0)) return false;
        // Four letters of 6 bits make 24 bits, or three bytes. TWE= has the values 19, 22, 4 and
        // one pad: the bits give 77 and 97, which is Ma, and the third byte is left out. TR== is
        // refused above, because 17 leaves a bit set beyond the only byte, while TQ== with 16
        // gives M.
        unsigned bits = (static_cast<unsigned>(v[0]) << 18) | (static_cast<unsigned>(v[1]) << 12) |
                        (static_cast<unsigned>(v[2]) << 6) | static_cast<unsigned>(v[3]);
        decoded += static_cast<char>((bits >> 16) & 0xFF);
        if (pad < 2) decoded += static_cast<char>((bits >> 8) & 0xFF);
        if (pad < 1) decoded += static_cast<char>(bits & 0xFF);
    }
    return true;
}

bool basicLoginMatches(const std::string& authorization, const std::string& user, const std::string& password) {
    const std::string scheme = "basic ";
    // A field that is no longer than the scheme and its space holds no login.
    if (authorization.size() <= scheme.size()) return false;
    std::string head = authorization.substr(0, scheme.size());
    // The scheme's name is matched in any case, so BASIC and basic are the same.
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    if (head != scheme) return false;
    std::string encoded = authorization.substr(scheme.size());
    while (!encoded.empty() && encoded.front() == ' ') encoded.erase(0, 1);
    while (!encoded.empty() && encoded.back() == ' ') encoded.pop_back();
    std::string decoded;
    if (!decodeBase64(encoded, decoded)) return false;
    // Both halves are compared, whichever differs, so that the time is the same.
    bool same = sameSecret(decoded, user + ":" + password);
    return same;
}

bool hostAllowed(const std::string& host, int port, bool loopbackListen) {
    // A missing Host is refused whatever the listen address, since this comes before the early
    // acceptance.
    if (host.empty()) return false;
    if (!loopbackListen) return true;  // the login keeps other sites out there
    std::string name = host, portText;
    if (name[0] == '[') {
        size_t close = name.find(']');
        if (close == std::string::npos) return false;
        // In [::1]:8080 the bracket closes at 4, a colon follows at 5 and the port begins at 6.
        // Anything but a colon after the bracket is refused on the next line.
        portText = close + 1 < name.size() && name[close + 1] == ':' ? name.substr(close + 2) : "";
        if (close + 1 < name.size() && name[close + 1] != ':') return false;
        name = name.substr(1, close - 1);
        if (name != "::1") return false;
    } else {
        size_t colon = name.rfind(':');
        // The last colon divides name and port: localhost:8080 gives localhost and 8080, and a
        // name without a colon leaves the port empty.
        if (colon != std::string::npos) {
            portText = name.substr(colon + 1);
            name = name.substr(0, colon);
        }
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        bool loopbackName = name == "localhost" || name.rfind("127.", 0) == 0;
        if (name.rfind("127.", 0) == 0) {
            // Only digits and dots: "127.evil.example" is a name, not the loopback.
            loopbackName = name.find_first_not_of("0123456789.") == std::string::npos;
        }
        if (!loopbackName) return false;
    }
    // A Host without a port stands for port 80. Otherwise the texts are compared, so 08080 does
    // not match 8080.
    if (portText.empty()) return port == 80;
    return portText == std::to_string(port);
}

std::string changeRefusedBecause(const HeaderFields& fields, const ChangeCheck& check) {
    std::string site = headerField(fields, "sec-fetch-site");
    // A browser that does not send this field is not refused for it; the Origin check below still
    // applies. The value none is refused as well.
    if (!site.empty() && site != "same-origin") return "the request comes from another site (" + site + ")";
    std::string origin = headerField(fields, "origin");
    std::string host = headerField(fields, "host");
    if (origin.empty()) return "the request names no Origin";
    if (origin != check.scheme + "://" + host) return "the request comes from another origin";
    // This must come before the comparison: with no session the expected token is empty, and a
    // request without the token field would match it.
    if (check.sessionToken.empty()) return "the request belongs to no session of this page";
    if (!sameSecret(headerField(fields, "x-korvel-token"), check.sessionToken))
        return "the request does not carry its session's token";
    return "";
}

std::string cookieValue(const std::string& cookieField, const std::string& name) {
    size_t at = 0;
    while (at < cookieField.size()) {
        size_t end = cookieField.find(';', at);
        if (end == std::string::npos) end = cookieField.size();
        std::string part = cookieField.substr(at, end - at);
        size_t first = part.find_first_not_of(' ');
        if (first != std::string::npos) part.erase(0, first);
        size_t eq = part.find('=');
        // The first equals sign ends the name, so a value may contain further ones. In a=1; b=2
        // the second part starts with a space, which is removed before the names are compared. The
        // first cookie of that name wins.
        if (eq != std::string::npos && part.substr(0, eq) == name) return part.substr(eq + 1);
        at = end + 1;
    }
    return "";
}

WebSessions::WebSessions(size_t capacity, Random random) : capacity_(capacity), random_(std::move(random)) {}

std::string WebSessions::tokenOf(const std::string& id, long long now) {
    auto it = sessions_.find(id);
    if (id.empty() || it == sessions_.end()) return "";
    // Looking a token up counts as use and keeps the session from being the next to go.
    it->second.lastUsed = now;
    return it->second.token;
}

std::string WebSessions::open(long long now, std::string& token) {
    // Room is made before the new session goes in, so the new one cannot be chosen. With a
    // capacity of 0 the loop stops at the empty map and one session is still kept.
    while (sessions_.size() >= capacity_ && !sessions_.empty()) {
        auto oldest = std::min_element(sessions_.begin(), sessions_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUsed < b.second.lastUsed;
        });
        sessions_.erase(oldest);
    }
    // Hex doubles the length: the id has 32 characters and the token 64, all of them fit for a
    // cookie or a header field.
    std::string id = hexText(random_(16));
    token = hexText(random_(32));
    sessions_[id] = {token, now};
    return id;
}

std::string hexText(const std::string& bytes) {
    static const char* const DIGITS = "0123456789abcdef";
    std::string out;
    // Unsigned, so that a byte above 127 does not become a negative index: 0xA7 gives a and then
    // 7.
    for (unsigned char c : bytes) {
        out += DIGITS[c >> 4];
        out += DIGITS[c & 15];
    }
    return out;
}

std::string randomBytes(size_t bytes) {
    std::string out(bytes, '\0');
    size_t got = 0;
    while (got < bytes) {
        // getrandom may deliver less than was asked or be interrupted by a signal, so the rest is
        // asked for until the string is full.
        ssize_t n = getrandom(out.data() + got, bytes - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("no random bytes from the system");
        got += static_cast<size_t>(n);
    }
    return out;
}
