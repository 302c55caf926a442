// A call's caller as the call log, the monitoring screen and the call
// command give it: data from outside, made safe on the way.
#pragma once

#include <cstddef>
#include <string>

#include "modem/result_words.h"

// The longest a caller's number and name are shown, logged or passed on.
constexpr size_t CALLER_NUMBER_CELLS = 20, CALLER_NAME_CELLS = 50;

// " from 5551234 (SMITH JOHN)", " from private", ...: what a log line gets
// for the caller; "" when none came. Safe for the code page.
std::string callerLogText(const CallerId& caller);
// "private", "out-of-area", "anonymous" or "": why the number is missing.
std::string callerPrivacyWord(const CallerId& caller);
