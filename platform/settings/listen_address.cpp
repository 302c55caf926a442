/*
 * Cuts a text such as "[::1]:8080" into host and port, takes the host if it is localhost or
 * inet_pton can read it, has portOf judge the digits, and fills the address without a name lookup.
 */
#include "platform/settings/listen_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace {
const char* const FORM =
    "must be HOST:PORT with an IPv4 address, an IPv6 address in brackets or localhost "
    "(\"127.0.0.1:8080\", \"[::1]:8080\"), or \"\" for none";

// Five digits at most keep value at 99999 or below, so it cannot overflow. "00080" gives 80, "0"
// fails, and port is written only on success.
bool portOf(const std::string& digits, int& port) {
    if (digits.empty() || digits.size() > 5) return false;
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}
}  // namespace

bool parseListenAddress(const std::string& text, ListenAddress& address, std::string& why) {
    address = ListenAddress{};
    std::string host, port;
    if (!text.empty() && text[0] == '[') {
        size_t close = text.find(']');
        // For "[::1]:8080" close is 4: the host is characters 1 to 3 and the port starts at 6.
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            why = FORM;
            return false;
        }
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        in6_addr a6{};
        if (inet_pton(AF_INET6, host.c_str(), &a6) != 1) {
            why = FORM;
            return false;
        }
        address.ipv6 = true;
        address.loopback = IN6_IS_ADDR_LOOPBACK(&a6);
    } else {
        // An unbracketed "::1:80" is cut at its last colon into "::1" and "80", and the host then
        // fails as IPv4.
        size_t colon = text.rfind(':');
        if (colon == std::string::npos) {
            why = FORM;
            return false;
        }
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        in_addr a4{};
        if (host == "localhost") {
            address.loopback = true;
        } else if (inet_pton(AF_INET, host.c_str(), &a4) == 1) {
            address.loopback = (ntohl(a4.s_addr) >> 24) == 127;
        } else {
            why = FORM;
            return false;
        }
    }
    if (!portOf(port, address.port)) {
        why = "must end in a port from 1 to 65535 (\"127.0.0.1:8080\")";
        return false;
    }
    address.host = host;
    return true;
}
