// The screening lists as files, read through the DOS file services: at the
// start, and again whenever a file has changed (its identity: the file
// itself, its size, its last write), so that an edit is in force without a
// restart. A file that is not there is an empty list; one that cannot be
// read leaves the last good reading in force.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "screening/screening_list.h"

// The largest list file that is read, and the most entries it may hold: a
// list past either is refused whole, before it can fill the memory.
constexpr uint64_t LARGEST_LIST_FILE = 16ULL << 20;
constexpr size_t MOST_LIST_ENTRIES = 1000000;

// What a look at a list's file found.
struct ListFileText {
    enum State { ABSENT, READ, REFUSED } state = ABSENT;
    std::string text;            // READ: the whole file
    dos::FileIdentity identity;  // READ, and REFUSED where the file could be looked at
    std::string why;             // REFUSED: why, in words ("it is a directory")
};
// Reads the list file `name`. It is looked at before it is opened, and only
// a regular file of at most LARGEST_LIST_FILE bytes is opened at all, so a
// directory, a pipe or a device is refused without waiting on it; a file
// that grows past the limit while it is read is refused too.
ListFileText readListFile(const std::string& name);

// One list's file as the program keeps it from one look to the next.
struct ListFile {
    ScreeningListKind kind = ScreeningListKind::BLOCK;
    std::string name;    // the file, as the settings name it
    bool named = false;  // the settings name it, so that its absence is worth saying
    ScreeningList list;  // in force: the last good reading, or an empty list
    enum State { UNSEEN, ABSENT, READ, REFUSED } state = UNSEEN;
    dos::FileIdentity identity;  // the file at the last look, while it was there
    bool listRead = false;       // the list in force came from a reading of the file
    bool troubleSaid = false;    // its refusal has been said since it was last read or missing
};

struct ScreeningLists {
    std::string country;  // the country calling code the numbers are compared for
    ListFile block, allow;
};
ScreeningLists screeningListsFor(const dos::ScreeningSettings& settings);

// Looks at the list's file and, when it is new or has changed, reads it
// again. Gives what there is to tell, each thing once: a bad line's warning
// at each reading that has it; a file that cannot be read, once until it is
// read again; a file that is not there, once, and only when the settings
// name it.
std::vector<std::string> refreshListFile(ListFile& file, const std::string& country);
// Both lists, the block list first.
std::vector<std::string> refreshScreeningLists(ScreeningLists& lists);

// "block list", "allow list".
const char* listKindText(ScreeningListKind kind);
// A file service's run-time error in words: "permission denied", "its
// directory does not exist", ...
std::string fileErrorText(int errorNumber);
