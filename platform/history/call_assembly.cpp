/*
 * Feed events go in one at a time, and an event gives back a row only when it completes one.
 * Caller, screening verdict and start of ringing wait in members until a call report arrives,
 * which copies them into its row and clears them. The phase tells a call still ringing from one
 * that rang and stopped, so events must come in the order they happened.
 */
#include "platform/history/call_assembly.h"

#include <algorithm>

#include "platform/history/history_time.h"

namespace {
// Integer division cuts toward zero, so the negative side rounds its magnitude up: -1 microsecond
// gives second -1, and so does -1000000.
int64_t wallSeconds(const FeedTime& at) {
    // Whole seconds, rounded down also before 1970.
    return at.wallMicros >= 0 ? at.wallMicros / 1000000 : -((-at.wallMicros + 999999) / 1000000);
}

// A negative length leaves the field empty; zero is kept as a value.
std::optional<double> timed(double seconds) {
    if (seconds < 0) return std::nullopt;
    return seconds;
}
}  // namespace

std::optional<HistoryRow> CallAssembly::take(const FeedEvent& event) {
    if (const auto* e = std::get_if<RingingEvent>(&event)) ringing(e->ringing, e->at);
    if (const auto* e = std::get_if<CallerEvent>(&event)) return caller(e->caller, e->at);
    if (const auto* e = std::get_if<ScreeningEvent>(&event)) screening(e->screening, e->at);
    if (const auto* e = std::get_if<CallEvent>(&event)) return call(e->call, e->at);
    return std::nullopt;
}

// A call that rang and ended with no report of its own leaves nothing for
// the next one.
void CallAssembly::forgetAnEndedCall() {
    // While still ringing the held data belongs to the present call, and when idle it may have
    // come ahead of the ringing, so neither is dropped.
    if (phase_ != Phase::RANG) return;
    caller_.reset();
    screening_.reset();
    ringingBegan_.reset();
    phase_ = Phase::IDLE;
}

void CallAssembly::ringing(bool ringing, const FeedTime& at) {
    if (ringing) {
        forgetAnEndedCall();
        // A repeated ringing event within one call finds the phase at RINGING and keeps the first
        // start.
        if (phase_ == Phase::IDLE) ringingBegan_ = at.wallMicros;
        phase_ = Phase::RINGING;
    } else if (phase_ == Phase::RINGING) {
        // Nothing is cleared yet, since the call's report may follow the end of the ringing and
        // needs what is held.
        phase_ = Phase::RANG;
    }
}

std::optional<HistoryRow> CallAssembly::caller(const dos::CallerReport& caller, const FeedTime& at) {
    if (!caller.withoutCall) {
        caller_ = caller;
        return std::nullopt;
    }
    // The held caller, verdict and phase stay untouched, so a call in progress loses nothing to
    // this row.
    HistoryRow row;
    row.entry = ENTRY_CALLER_ID;
    row.timeUtc = utcText(wallSeconds(at));
    row.timeLocal = localText(wallSeconds(at), at.utcOffsetSeconds);
    row.utcOffset = at.utcOffsetSeconds;
    row.callerIdOn = true;
    row.number = caller.number;
    row.name = caller.name;
    row.privacy = caller.privacy;
    return row;
}

void CallAssembly::screening(const dos::ScreeningReport& screening, const FeedTime&) { screening_ = screening; }

HistoryRow CallAssembly::call(const dos::CallReport& call, const FeedTime& at) {
    HistoryRow row;
    row.entry = ENTRY_CALL;
    // The local time is the one the call log and the call command got; the
    // moment in UTC is that time less the offset of then.
    if (std::optional<DateTimeFields> local = readLocalText(call.time)) {
        row.timeLocal = localText(*local);
        // With an offset of 3600, a report of 14:30:00 local becomes 13:30:00 in UTC.
        row.timeUtc = utcText(secondsAsUtc(*local) - at.utcOffsetSeconds);
    } else {
        row.timeLocal = localText(wallSeconds(at), at.utcOffsetSeconds);
        row.timeUtc = utcText(wallSeconds(at));
    }
    row.utcOffset = at.utcOffsetSeconds;
    if (ringingBegan_) row.ringingBeganUtc = utcText(*ringingBegan_ / 1000000);
    if (call.port > 0) row.port = call.port;
    row.kind = call.kind;
    row.cadence = call.cadence;
    row.rings = call.rings;
    row.heardBy = call.heardByWords ? "words" : "indicator";
    row.burst1 = timed(call.burst1);
    row.pause1 = timed(call.pause1);
    row.burst2 = timed(call.burst2);
    row.callerIdOn = call.callerIdOn;
    row.number = call.number;
    row.name = call.name;
    row.privacy = call.privacy;
    // The caller told while the call rang, where the report has none.
    if (caller_ && row.number.empty() && row.name.empty() && row.privacy.empty()) {
        // The three fields are taken together: a report with only a privacy mark keeps it and gets
        // no number from the held caller.
        row.number = caller_->number;
        row.name = caller_->name;
        row.privacy = caller_->privacy;
    }
    row.done = call.done;
    if (screening_) {
        row.screening = screening_->verdict;
        row.screeningEntry = screening_->entry;
        row.screeningText = screening_->text;
        row.screeningLogOnly = screening_->logOnly;
        if (screening_->verdict == "allowed") row.listedName = screening_->text;
        bool blocked = screening_->verdict == "blocked" && !screening_->logOnly;
        // A report that already lists "blocked" doesn't get it twice, and a verdict that was only
        // logged adds nothing.
        if (blocked && std::find(row.done.begin(), row.done.end(), "blocked") == row.done.end())
            row.done.emplace_back("blocked");
    }
    // Left in place, these would fill the next call's row when its own report names no caller.
    caller_.reset();
    screening_.reset();
    ringingBegan_.reset();
    phase_ = Phase::IDLE;
    return row;
}
