// The call history on the simulated machine: no file is written; each row
// the real history would write is written into the transcript as a
// HISTORY line, the row as `korvel --calls --format json` gives it (one
// object on one line), numbered in the order written as the database
// numbers its rows.
#pragma once

#include <memory>

#include "line/transcript.h"
#include "platform/feed/outlet.h"
#include "platform/history/call_assembly.h"
#include "platform/settings/korvel_conf.h"

class HistoryTranscript : public Outlet {
public:
    // `transcript` may be nullptr: then nothing is written.
    explicit HistoryTranscript(Transcript* transcript);
    void take(const FeedEvent& event) override;

private:
    CallAssembly assembly_;
    Transcript* transcript_;
    long long rows_ = 0;
};

// The outlet for the history the scenario's settings name; nullptr for none.
std::shared_ptr<Outlet> historyTranscript(const HistorySettings& settings, Transcript* transcript);
