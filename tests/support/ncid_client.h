// A scripted NCID client for the tests: it connects to a server on loopback,
// reads its lines as they come and sends its own; and the protocol's rules
// for every line a server sends, which each line read is checked against.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Why `line` (with its line end) breaks the protocol's rules for a line a
// server sends, "" when it keeps them: one line of UTF-8 with no control
// character, of a known type; a call line (CID:, HUP:, CIDLOG:, HUPLOG:)
// of field pairs each closed by `*`, DATE mmddyyyy, TIME hhmm, LINE, NMBR,
// MESG and NAME each once and none empty, a number or name of at most 50
// characters; a CIDINFO: line of LINE, RING (a whole number) and TIME
// hh:mm:ss.
std::string ncidLineProblem(const std::string& line);
// A field's data of a call line; "" when the line has no such field.
std::string ncidField(const std::string& line, const std::string& label);

class NcidTestClient {
public:
    // Connected to the port on `host`; `receiveBuffer` > 0 shrinks its
    // socket's buffer (a client that reads nothing then fills at once).
    explicit NcidTestClient(int port, const std::string& host = "127.0.0.1", int receiveBuffer = 0);
    ~NcidTestClient();
    NcidTestClient(const NcidTestClient&) = delete;
    NcidTestClient& operator=(const NcidTestClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    // The next line, with its line end, waited for at most `seconds`;
    // nothing when none came in time or the server closed the connection.
    std::optional<std::string> readLine(double seconds = 5);
    // Lines until one begins with `prefix` (that one last), at most
    // `seconds` in all; every line read is checked, and the first that
    // breaks a rule is kept in problem().
    std::vector<std::string> readUntil(const std::string& prefix, double seconds = 5);
    // Whether the server closed the connection within `seconds`, all it
    // sent before being read and checked.
    bool closedWithin(double seconds = 5);
    void send(const std::string& text);
    const std::string& problem() const { return problem_; }

private:
    bool fill(double seconds);  // more bytes, false on the end or the time
    int fd_ = -1;
    std::string pending_;
    bool ended_ = false;
    std::string problem_;
};
