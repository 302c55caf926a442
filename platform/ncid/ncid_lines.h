// The lines of the NCID protocol as korvel's server speaks them: what it
// sends its clients and what it reads from them. Pure: text in, text out.
//
// A line is one of the protocol's line types ("200", "CID:", "CIDINFO:",
// ...) and, for a call, field pairs: each field's label and its data, every
// one closed by a `*`, the first opened by one. A field's data therefore
// never holds a `*`, and a line never a line end: what a caller's number or
// name brings is made fit first (ncidFieldText). Lines end in a line feed.
#pragma once

#include <string>
#include <vector>

// A local date and time, as the lines write it.
struct NcidTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    bool operator==(const NcidTime&) const = default;
};
// "2026-12-26T09:15:02" (the call history's local time); false for any other text.
bool parseNcidTime(const std::string& iso, NcidTime& time);

// The caller's part of a call line: UTF-8 as caller ID told it; privacy is
// why the number is missing ("private", "out-of-area", "anonymous").
struct NcidCaller {
    std::string number, name, privacy;
};

// The longest number and name a line carries, in characters: the
// protocol's limit for a name, which bounds a number too.
constexpr size_t NCID_FIELD_CHARACTERS = 50;

// Text from outside made fit for a field's data: every `*` becomes `-`,
// every control character (C0, DEL, C1) a blank, a byte that is no UTF-8
// a `?`; blanks at either end go, and the text is cut to `characters`.
// "" when nothing is left.
std::string ncidFieldText(const std::string& text, size_t characters = NCID_FIELD_CHARACTERS);

// The call line types korvel sends: a caller (CID), a caller it hung up on
// (HUP), and each of them as the call history at connect writes it.
enum class NcidCallType { CID, HUP, CIDLOG, HUPLOG };

// "CID: *DATE*12262026*TIME*0915*LINE*-*NMBR*5551234*MESG*NONE*NAME*SMITH JOHN*\n".
// A missing number is the protocol's word for why (PRIVATE, OUT-OF-AREA,
// ANONYMOUS) or NO-NUMBER; a missing name that word too, or NO NAME.
std::string ncidCallLine(NcidCallType type, const NcidTime& at, const std::string& lineId, const NcidCaller& caller);

// A call of the call history, as its log line at connect writes it.
struct NcidLoggedCall {
    std::string timeLocal;  // "2026-12-26T09:15:02"
    NcidCaller caller;
    bool hungUp = false;  // screening hung up on it
};
// The call log a client that asks for it is sent: a CIDLOG: line for each
// call, a HUPLOG: line for each one hung up on, in the order given (oldest
// first); a call without a readable time is passed by.
std::vector<std::string> ncidCallLog(const std::vector<NcidLoggedCall>& calls, const std::string& lineId);

// The ring counts of CIDINFO besides a ring's own number.
constexpr int NCID_RINGING_STOPPED = 0;
constexpr int NCID_HANGUP_COMPLETED = -4;
// "CIDINFO: *LINE*-*RING*2*TIME*09:15:02*\n".
std::string ncidRingLine(const std::string& lineId, int ring, const NcidTime& at);

// The start-up lines, in the order a connection gets them.
// "200 Server: korvel (Ringwarden) 1.01\n".
std::string ncidServerLine();
// "210 API: 1.12 Feature Set 1\n": the protocol's version this server follows.
std::string ncidApiLine();
// What the start-up says of the call history.
enum class NcidLogAnswer {
    NOT_SENT,  // 251: the client did not ask for it
    EMPTY,     // 252: the history holds no call
    NO_LOG,    // 253: there is no history to send
    START,     // 254: the calls follow
    END,       // 250: the calls are over
};
std::string ncidLogLine(NcidLogAnswer answer);
// "OPT: hangup-1\n".
std::string ncidOptionLine(const std::string& option);
// "300 End of connection startup\n".
std::string ncidEndOfStartupLine();
// "MSG: TEXT\n", a server's alert, the text made fit for a line.
std::string ncidMessageLine(const std::string& text);

// A line a client sends, without its line end.
struct NcidClientLine {
    enum Kind {
        BLANK,     // an empty line: the client looks whether the server is there
        IDENT,     // HELLO: IDENT: what the client says it is
        NO_LOG,    // HELLO: CMD: no_log
        SEND_LOG,  // HELLO: CMD: send_log
        GOODBYE,   // the client takes its leave
        OTHER,     // anything else, which the server passes by
    } kind = OTHER;
    std::string text;  // IDENT: the client's words
};
NcidClientLine readNcidClientLine(const std::string& line);
