// Where a server of korvel's listens (the web page, the NCID server): "HOST:PORT", the host an IPv4 address, an
// IPv6 address in brackets or "localhost". A host name other than
// localhost is refused, so that what the setting says is the address
// listened on, and whether it is the loopback can be told from it alone.
#pragma once

#include <string>

struct ListenAddress {
    std::string host;  // as given, without the brackets: "127.0.0.1", "::1", "localhost", "0.0.0.0"
    int port = 0;
    bool ipv6 = false;
    bool loopback = false;  // 127.0.0.0/8, ::1 or localhost: no other machine can reach it
};

// False, with why in `why` ("must be HOST:PORT ..."), for a text that is no such address.
bool parseListenAddress(const std::string& text, ListenAddress& address, std::string& why);
