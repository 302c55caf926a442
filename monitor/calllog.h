// The call log: one text line per call heard while monitoring.
#pragma once

#include <string>

#include "modem/result_words.h"

#include "monitor/call_command.h"

struct Call;

// Resets, archives or keeps the existing log as the settings say, and opens
// it for appending. Only called when one of the two log settings is on.
// The log's name in the machine's call-log directory (korvel.conf's
// [files]), or as it is when there is none or the name has a directory.
std::string inCallLogDirectory(const std::string& name);
void prepareCallLog();
// The call's line as the log writes it, whether or not the settings log the
// call. The caller, when caller ID told of one, ends the line.
std::string callLogLine(const Call& call);
// Writes the call's line (if the settings want one) and flushes it to disk;
// the machine's keeper hears the line of every call where no screen shows
// the last call (dos::screenNotice).
void logCall(const Call& call);
// Caller ID that came with no call: a line of its own, in the log when it
// is open, and for the keeper as a call's line is.
void logCallerWithoutCall(const CallerId& caller);
// The call as its log line names it (also for a call the settings leave
// out of the log); `logged` says whether they log it.
CallKind kindOfCall(const Call& call, bool& logged);
// Closes the log if it is open.
void closeCallLog();
// The dated archive name for a log last written on `fileDateStamp` (" 5/07/1993").
std::string archiveName(const std::string& logFileName, const std::string& fileDateStamp);
