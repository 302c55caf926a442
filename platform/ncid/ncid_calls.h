// What the NCID clients are sent of the calls: the call service's reports,
// one after another as they come, made the protocol's lines. Pure: each
// report with the local time it came gives the lines due then.
//
// A call's caller goes out as a CID: line as soon as it is known, while the
// call may still ring. Where screening may hang up, the line waits for the
// screening's decision, which follows at once: a caller hung up on is a
// HUP: line instead. Every ring is a CIDINFO: line with its number, and
// the ringing's end one with 0 (and -4 after a hang-up). A call whose
// caller never came is a CID: line without number or name: at its first
// ring when caller ID is off, once it has ended when caller ID told
// nothing. Caller ID that came with no call is a CID: line of its own.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/ncid/ncid_lines.h"

class NcidCallLines {
public:
    struct Options {
        std::string lineId = "-";
        bool callerIdOn = false;     // the modem is asked for caller ID
        bool screeningActs = false;  // screening may hang up on a caller
    };
    using Lines = std::vector<std::string>;

    explicit NcidCallLines(const Options& options) : options_(options) {}

    Lines ringing(bool ringing, const NcidTime& at);
    Lines ring(int count, const NcidTime& at);
    Lines caller(const dos::CallerReport& caller, const NcidTime& at);
    Lines screening(const dos::ScreeningReport& screening, const NcidTime& at);
    Lines call(const dos::CallReport& call, const NcidTime& at);

private:
    // The caller's line for this call, if it has not gone out yet.
    void tell(Lines& lines, NcidCallType type, const NcidCaller& caller, const NcidTime& at);
    // A caller still waiting for the screening goes out as it is.
    void flushWaiting(Lines& lines);

    Options options_;
    bool told_ = false;     // the call's CID: or HUP: line went out
    bool hungUp_ = false;   // screening hung up on the call
    bool waiting_ = false;  // the caller waits for the screening's decision
    NcidCaller waitingCaller_;
    NcidTime waitingAt_;
};
