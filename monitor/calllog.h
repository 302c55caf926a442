// The call log: one text line per call heard while monitoring.
#pragma once

#include <string>

#include "modem/result_words.h"

// Resets, archives or keeps the existing log as the settings say, and opens
// it for appending. Only called when one of the two log settings is on.
// The log's name in the machine's call-log directory (korvel.conf's
// [files]), or as it is when there is none or the name has a directory.
std::string inCallLogDirectory(const std::string& name);
void prepareCallLog();
// Writes the call's line (if the settings want one) and flushes it to disk;
// the caller, when caller ID told of one, ends the line. Every call goes to
// the call command and to the monitoring screen's last-call line too.
void logCall(int burstCount, int cadence, const CallerId& caller = {});
// Caller ID that came with no call: a line of its own, when the log is open.
void logCallerWithoutCall(const CallerId& caller);
// Closes the log if it is open.
void closeCallLog();
// The dated archive name for a log last written on `fileDateStamp` (" 5/07/1993").
std::string archiveName(const std::string& logFileName, const std::string& fileDateStamp);
