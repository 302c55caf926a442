#include "platform/ncid/ncid_calls.h"

namespace {
NcidCaller fromReport(const dos::CallerReport& c) { return {c.number, c.name, c.privacy}; }
}  // namespace

void NcidCallLines::tell(Lines& lines, NcidCallType type, const NcidCaller& caller, const NcidTime& at) {
    if (told_) return;
    told_ = true;
    lines.push_back(ncidCallLine(type, at, options_.lineId, caller));
}

void NcidCallLines::flushWaiting(Lines& lines) {
    if (!waiting_) return;
    waiting_ = false;
    tell(lines, NcidCallType::CID, waitingCaller_, waitingAt_);
}

NcidCallLines::Lines NcidCallLines::ringing(bool ringing, const NcidTime& at) {
    Lines lines;
    if (ringing) {
        // A new call: nothing of the one before carries over.
        told_ = hungUp_ = waiting_ = false;
        return lines;
    }
    flushWaiting(lines);
    lines.push_back(ncidRingLine(options_.lineId, NCID_RINGING_STOPPED, at));
    if (hungUp_) lines.push_back(ncidRingLine(options_.lineId, NCID_HANGUP_COMPLETED, at));
    return lines;
}

NcidCallLines::Lines NcidCallLines::ring(int count, const NcidTime& at) {
    Lines lines;
    // A decision that has not come by the next ring is not waited for longer.
    flushWaiting(lines);
    lines.push_back(ncidRingLine(options_.lineId, count, at));
    if (count == 1 && !options_.callerIdOn) tell(lines, NcidCallType::CID, {}, at);
    return lines;
}

NcidCallLines::Lines NcidCallLines::caller(const dos::CallerReport& caller, const NcidTime& at) {
    Lines lines;
    // Caller ID that came with no call is a caller of its own: no decision
    // follows it, and it is none of a call's.
    if (caller.withoutCall) {
        lines.push_back(ncidCallLine(NcidCallType::CID, at, options_.lineId, fromReport(caller)));
        return lines;
    }
    if (told_ || waiting_) return lines;
    if (options_.screeningActs) {
        waiting_ = true;
        waitingCaller_ = fromReport(caller);
        waitingAt_ = at;
        return lines;
    }
    tell(lines, NcidCallType::CID, fromReport(caller), at);
    return lines;
}

NcidCallLines::Lines NcidCallLines::screening(const dos::ScreeningReport& screening, const NcidTime& at) {
    Lines lines;
    bool hangsUp = screening.verdict == "blocked" && !screening.logOnly;
    NcidCaller caller = waiting_ ? waitingCaller_ : NcidCaller{};
    // A caller that is let through is told as of when it was known.
    NcidTime known = waiting_ ? waitingAt_ : at;
    waiting_ = false;
    if (hangsUp) {
        hungUp_ = true;
        tell(lines, NcidCallType::HUP, caller, at);
    } else {
        tell(lines, NcidCallType::CID, caller, known);
    }
    return lines;
}

NcidCallLines::Lines NcidCallLines::call(const dos::CallReport& call, const NcidTime& at) {
    Lines lines;
    flushWaiting(lines);
    tell(lines, NcidCallType::CID, {call.number, call.name, call.privacy}, at);
    // What follows belongs to the next call.
    told_ = hungUp_ = false;
    return lines;
}
