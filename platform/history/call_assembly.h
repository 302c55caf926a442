// A call's row put together from the feed's events as they come: the
// ringing, the caller while it rings, what screening decided, and the call
// once it has ended. Caller ID and screening that came before the call's
// report are its own; what came for a call that rang and was never
// reported (a call three-way forwarding took) goes with it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/dos.h"
#include "platform/feed/feed_event.h"
#include "platform/history/history_row.h"

class CallAssembly {
public:
    // The row an event completes: a call's, once it has ended, or caller
    // ID's that came with no call; nothing for the other events, which the
    // next call's row takes what it needs of.
    std::optional<HistoryRow> take(const FeedEvent& event);

    void ringing(bool ringing, const FeedTime& at);
    // A row of its own for caller ID that came with no call; nothing for
    // the caller of a call, which its call's row takes.
    std::optional<HistoryRow> caller(const dos::CallerReport& caller, const FeedTime& at);
    void screening(const dos::ScreeningReport& screening, const FeedTime& at);
    HistoryRow call(const dos::CallReport& call, const FeedTime& at);

private:
    void forgetAnEndedCall();

    enum class Phase { IDLE, RINGING, RANG } phase_ = Phase::IDLE;
    std::optional<int64_t> ringingBegan_;  // wall microseconds
    std::optional<dos::CallerReport> caller_;
    std::optional<dos::ScreeningReport> screening_;
};
