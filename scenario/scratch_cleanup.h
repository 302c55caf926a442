// korvel-sim's scratch directories on a signal's way out: the one in use
// (a run's own directory, the dry run's) is removed with everything in it
// before the signal ends the process, as it is on every other way out.
#pragma once

#include <string>

// Handlers for the signals that end a process by default (the faults
// aside, which keep their reports); once in a process.
void installScratchCleanup();
// Makes a fresh directory from a mkdtemp pattern ("/tmp/x-XXXXXX") and
// names it as the one a signal is to remove, with no signal in between;
// "" when it cannot be made.
std::string makeScratchDirectory(const std::string& pattern);
// The directory a signal is to remove; "" for none. One at a time.
void removeOnSignal(const std::string& dir);
// Removes the directory a signal was to remove, with everything in it, and
// forgets it, with the ending signals held meanwhile: one that comes then
// ends the process once the directory is gone, never half way.
void removeScratchDirectory(const std::string& dir);
