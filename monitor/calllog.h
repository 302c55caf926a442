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
// The date and time as a log line gives them ("12-22-2026 at 09:30"): now,
// or of a time as the machine is told it ("2026-12-22T09:30:05").
std::string logTimeNow();
std::string logTimeOf(const std::string& isoTime);
// The call's line as the log writes it, at that time, whether or not the
// settings log the call. The caller, when caller ID told of one, ends it.
std::string callLogLine(const Call& call, const std::string& when);
// Writes the call's line (if the settings want one) and flushes it to disk.
void logCall(const Call& call);
// The line of every call, logged or not, for the machine's keeper where no
// screen shows the last call (dos::screenNotice): as the log writes it, at
// `heardAt`, the time the call was taken note of ("2026-12-22T09:30:05").
void sayCallLine(const Call& call, const std::string& heardAt);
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
