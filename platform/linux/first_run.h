// The archive attribute of the program's own file, kept in a per-user state
// record instead of the file itself, so the first-run test never changes the
// program's permissions. A program at a new path, or one rebuilt since it was
// last seen, counts as freshly copied.
#pragma once

#include <string>

// The state record's path: $XDG_STATE_HOME/korvel/seen-programs, or
// ~/.local/state/korvel/seen-programs.
std::string firstRunRecordPath();
// 0x20 when the program file is new to the record, 0 when seen; -1 when the
// program file cannot be examined.
int programArchiveAttribute(const std::string& programPath);
// Clearing the archive bit records the program as seen; setting it forgets it.
// -1 when the record cannot be kept, with the reason in `why` (when given).
int setProgramArchiveAttribute(const std::string& programPath, int attributes, std::string* why = nullptr);
