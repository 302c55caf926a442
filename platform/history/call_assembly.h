// A call's row put together from the call service's reports as they come:
// the ringing, the caller while it rings, what screening decided, and the
// call once it has ended. Caller ID and screening that came before the
// call's report are its own; what came for a call that rang and was never
// reported (a call three-way forwarding took) goes with it.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/dos.h"
#include "platform/history/history_row.h"
#include "platform/history/history_time.h"

class CallAssembly {
public:
    void ringing(bool ringing, const HistoryTime& at);
    // A row of its own for caller ID that came with no call; nothing for
    // the caller of a call, which its call's row takes.
    std::optional<HistoryRow> caller(const dos::CallerReport& caller, const HistoryTime& at);
    void screening(const dos::ScreeningReport& screening, const HistoryTime& at);
    HistoryRow call(const dos::CallReport& call, const HistoryTime& at);

private:
    void forgetAnEndedCall();

    enum class Phase { IDLE, RINGING, RANG } phase_ = Phase::IDLE;
    std::optional<int64_t> ringingBegan_;  // wall microseconds
    std::optional<dos::CallerReport> caller_;
    std::optional<dos::ScreeningReport> screening_;
};
