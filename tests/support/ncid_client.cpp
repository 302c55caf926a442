#include "tests/support/ncid_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <set>

#include "tests/support/clean_utf8.h"

namespace {
using Steady = std::chrono::steady_clock;

bool digitsOnly(const std::string& s, size_t length) {
    if (s.size() != length) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

int numberAt(const std::string& s, size_t at) { return std::stoi(s.substr(at, 2)); }

// The field pairs of `fields` ("*LABEL*data*LABEL*data*"), or why they are none.
std::string pairsOf(const std::string& fields, std::map<std::string, std::string>& pairs) {
    if (fields.size() < 2 || fields.front() != '*' || fields.back() != '*')
        return "its fields must open and close with *";
    std::vector<std::string> parts;
    size_t from = 1;
    for (size_t star; (star = fields.find('*', from)) != std::string::npos; from = star + 1)
        parts.push_back(fields.substr(from, star - from));
    if (parts.size() % 2 != 0) return "a field label without its data";
    for (size_t i = 0; i < parts.size(); i += 2) {
        if (parts[i].empty()) return "an empty field label";
        if (parts[i + 1].empty()) return "the field " + parts[i] + " is empty";
        if (!pairs.emplace(parts[i], parts[i + 1]).second) return "the field " + parts[i] + " comes twice";
    }
    return "";
}

std::string callLineProblem(const std::string& fields) {
    std::map<std::string, std::string> pairs;
    if (std::string why = pairsOf(fields, pairs); !why.empty()) return why;
    for (const char* label : {"DATE", "TIME", "LINE", "NMBR", "MESG", "NAME"})
        if (!pairs.count(label)) return std::string("no ") + label + " field";
    const std::string& date = pairs["DATE"];
    if (!digitsOnly(date, 8) || numberAt(date, 0) < 1 || numberAt(date, 0) > 12 || numberAt(date, 2) < 1 ||
        numberAt(date, 2) > 31)
        return "DATE is not mmddyyyy: " + date;
    const std::string& time = pairs["TIME"];
    if (!digitsOnly(time, 4) || numberAt(time, 0) > 23 || numberAt(time, 2) > 59) return "TIME is not hhmm: " + time;
    for (const char* label : {"NMBR", "NAME"})
        if (cleanUtf8Characters(pairs[label]) > 50) return std::string(label) + " is longer than 50 characters";
    return "";
}

std::string ringLineProblem(const std::string& fields) {
    std::map<std::string, std::string> pairs;
    if (std::string why = pairsOf(fields, pairs); !why.empty()) return why;
    for (const char* label : {"LINE", "RING", "TIME"})
        if (!pairs.count(label)) return std::string("no ") + label + " field";
    const std::string& ring = pairs["RING"];
    size_t digitsFrom = ring[0] == '-' ? 1 : 0;
    if (!digitsOnly(ring.substr(digitsFrom), ring.size() - digitsFrom) || ring.size() == digitsFrom)
        return "RING is not a whole number: " + ring;
    const std::string& time = pairs["TIME"];
    if (time.size() != 8 || time[2] != ':' || time[5] != ':' ||
        !digitsOnly(time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2), 6) || numberAt(time, 0) > 23 ||
        numberAt(time, 3) > 59 || numberAt(time, 6) > 60)
        return "TIME is not hh:mm:ss: " + time;
    return "";
}
}  // namespace

std::string ncidLineProblem(const std::string& line) {
    if (line.empty() || line.back() != '\n') return "no line end";
    std::string text = line.substr(0, line.size() - 1);
    if (cleanUtf8Characters(text) < 0) return "not one line of UTF-8 without control characters";
    static const std::set<std::string> numbered = {"200", "210", "250", "251", "252", "253", "254", "300"};
    if (text.size() > 4 && numbered.count(text.substr(0, 3)) && text[3] == ' ') return "";
    for (const char* free : {"OPT: ", "MSG: "})
        if (text.rfind(free, 0) == 0 && text.size() > std::strlen(free)) return "";
    for (const char* call : {"CID: ", "HUP: ", "CIDLOG: ", "HUPLOG: "})
        if (text.rfind(call, 0) == 0) return callLineProblem(text.substr(std::strlen(call)));
    if (text.rfind("CIDINFO: ", 0) == 0) return ringLineProblem(text.substr(9));
    return "an unknown line type";
}

std::string ncidField(const std::string& line, const std::string& label) {
    std::string key = "*" + label + "*";
    size_t at = line.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    size_t end = line.find('*', at);
    return end == std::string::npos ? "" : line.substr(at, end - at);
}

NcidTestClient::NcidTestClient(int port, const std::string& host, int receiveBuffer) {
    bool six = host.find(':') != std::string::npos;
    int fd = ::socket(six ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    int rc;
    if (six) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET6, host.c_str(), &a.sin6_addr);
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    if (rc != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

NcidTestClient::~NcidTestClient() {
    if (fd_ >= 0) ::close(fd_);
}

bool NcidTestClient::fill(double seconds) {
    if (fd_ < 0 || ended_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
        ended_ = true;
        return false;
    }
    pending_.append(buffer, static_cast<size_t>(n));
    return true;
}

std::optional<std::string> NcidTestClient::readLine(double seconds) {
    auto end = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        if (size_t at = pending_.find('\n'); at != std::string::npos) {
            std::string line = pending_.substr(0, at + 1);
            pending_.erase(0, at + 1);
            if (std::string why = ncidLineProblem(line); !why.empty() && problem_.empty()) problem_ = why + ": " + line;
            return line;
        }
        double left = std::chrono::duration<double>(end - Steady::now()).count();
        if (left <= 0 || !fill(left)) return std::nullopt;
    }
}

std::vector<std::string> NcidTestClient::readUntil(const std::string& prefix, double seconds) {
    auto end = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::string> lines;
    for (;;) {
        double left = std::chrono::duration<double>(end - Steady::now()).count();
        std::optional<std::string> line = readLine(std::max(left, 0.0));
        if (!line) return lines;
        lines.push_back(*line);
        if (line->rfind(prefix, 0) == 0) return lines;
    }
}

bool NcidTestClient::closedWithin(double seconds) {
    auto end = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        while (readLine(0)) {
        }
        if (ended_) return true;
        double left = std::chrono::duration<double>(end - Steady::now()).count();
        if (left <= 0) return false;
        fill(left);
    }
}

void NcidTestClient::send(const std::string& text) {
    if (fd_ < 0) return;
    [[maybe_unused]] ssize_t n = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
}
