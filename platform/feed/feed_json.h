// The line's state and a call as JSON, in the one form every outlet that
// speaks JSON gives them (the broker's state and call topics, the web
// page's state and stream), so that no two can tell them apart. The keys
// and their order are in docs/mqtt.md and stay stable.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "platform/dos.h"

// Keys keep the order they were put in, as the documents show them.
using FeedJson = nlohmann::ordered_json;

// A call once it has ended: when, its kind, cadence and rings, and what
// caller ID told; with call screening on, what it decided follows the
// caller.
FeedJson callReportJson(const dos::CallReport& call);

// The line's state: monitoring, forwarding and each action as its panel
// says it, the last call (null before the first) and, with call screening
// on, the calls it blocked today.
FeedJson lineStateJson(const dos::LineState& state, const dos::CallReport* lastCall);

// A JSON value as text on one line. A text that is not UTF-8 (a name from
// the modem in another code page) has its bad bytes replaced rather than
// the whole lost.
std::string jsonLine(const FeedJson& json);
