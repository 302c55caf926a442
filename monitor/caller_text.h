// A call's caller as the call log, the monitoring screen and the machine
// (the call command, a message broker) get it: data from outside, made
// safe on the way. The log and the screen get the code page's text, cut to
// the panel; the machine gets it as it came, in UTF-8 and uncut.
#pragma once

#include <cstddef>
#include <string>

#include "modem/result_words.h"
#include "platform/dos.h"

// The longest a caller's number and name are shown or logged.
constexpr size_t CALLER_NUMBER_CELLS = 20, CALLER_NAME_CELLS = 50;

// " from 5551234 (SMITH JOHN)", " from private", ...: what a log line gets
// for the caller; "" when none came. A name the allow list gives the
// caller stands in place of the exchange's. Safe for the code page.
std::string callerLogText(const CallerId& caller, const std::string& listedName = "");
// "private", "out-of-area", "anonymous" or "": why the number is missing.
std::string callerPrivacyWord(const CallerId& caller);
// The caller as the machine is told of it: the number and the name as they
// came, in UTF-8, uncut and with no control byte, and why the number is
// missing.
dos::CallerReport callerReport(const CallerId& caller);
