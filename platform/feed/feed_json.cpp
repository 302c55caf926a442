/*
 * Turns call reports and line state into JSON objects with a fixed key order, and dumps them as
 * text. The line state embeds its last call through the same function that renders a call alone,
 * so the two have the same shape.
 */
#include "platform/feed/feed_json.h"

namespace {

const char* forwardingKindName(dos::ForwardingKind kind) {
    switch (kind) {
    case dos::ForwardingKind::PRIVATE: return "private";
    case dos::ForwardingKind::THREE_WAY: return "three-way";
    case dos::ForwardingKind::COMMAND: return "command";
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumeration.
    case dos::ForwardingKind::SCHEDULED: break;
    }
    return "scheduled";
}

FeedJson actionJson(const dos::ActionState& action) { return FeedJson{{"on", action.on}, {"shows", action.shows}}; }

}  // namespace

// What screening decided: the verdict, whether it was only noted
// (log-only), the entry that decided (null for none) and the allow list's
// name for the caller. With screening off the call has none of these keys.
FeedJson callReportJson(const dos::CallReport& call) {
    FeedJson object{{"time", call.time},     {"kind", call.kind}, {"cadence", call.cadence}, {"rings", call.rings},
                    {"number", call.number}, {"name", call.name}, {"privacy", call.privacy}};
    // An empty verdict is what marks a call as unscreened.
    if (call.screening.empty()) return object;
    object["screening"] = call.screening;
    object["screening-log-only"] = call.screeningLogOnly;
    object["screening-entry"] = call.screeningEntry.empty() ? FeedJson(nullptr)
                                                            : FeedJson{{"list", call.screeningList},
                                                                       {"pattern", call.screeningEntry},
                                                                       {"text", call.screeningText},
                                                                       {"line", call.screeningLine}};
    object["listed-name"] = call.listedName;
    return object;
}

FeedJson lineStateJson(const dos::LineState& state, const dos::CallReport* lastCall) {
    FeedJson object{
        {"monitoring", state.monitoring},
        {"forwarding", FeedJson{{"on", state.forwarding.on},
                                {"number", state.forwarding.number},
                                {"kind", forwardingKindName(state.forwarding.kind)},
                                {"shows", state.forwarding.shows}}},
        {"notify", actionJson(state.notify)},
        {"answer-beep-hangup", actionJson(state.answerBeepHangup)},
        {"wake-up", actionJson(state.wakeUp)},
        {"last-call", lastCall ? callReportJson(*lastCall) : FeedJson(nullptr)},
    };
    // Added after the object is built, so that the key is absent rather than zero while screening
    // is off; when present it comes last.
    if (state.screening) object["blocked-today"] = state.blockedToday;
    return object;
}

// The indent of -1 puts no line breaks between elements, and dump escapes those inside strings.
// The library's default error handler would throw on invalid UTF-8.
std::string jsonLine(const FeedJson& json) { return json.dump(-1, ' ', false, FeedJson::error_handler_t::replace); }
