// Changes to the screening lists' files: a number added with its text, a
// number taken off, the last caller blocked. Each change keeps the file's
// comments, its other lines and their order, and replaces the file in one
// step (a new file beside it, flushed to the disk, renamed over it), so
// that monitoring, which reads the list when it changes, never reads half
// of one; a list that another writer changed meanwhile is read and changed
// again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "screening/screening_list.h"

// The reason an entry added from the keyboard gets.
constexpr const char* KEYBOARD_BLOCK_REASON = "blocked from the keyboard";

struct ListEdit {
    // The lists now say what was asked: changed, or they said it already.
    bool done = false;
    std::vector<std::string> said;  // what to tell the user, each a printable line
};

// The line a list gets for a number: the number as given (blanks run
// together, nothing after its last digit but a prefix's "*"), the text
// made fit for a line and quoted where it must be, and the date in a
// comment: "555-0142 telemarketer  # added 2027-01-03".
std::string entryLine(const std::string& number, const std::string& text, const std::string& date);

// The text of a list with a line added at its end, in the line ends the
// text has (LF for an empty one).
std::string withLineAdded(const std::string& text, const std::string& line);
// The text of a list without the entries of this kind and key (the lines
// they are on, with their comments); the numbers of the lines taken off go
// to `removed`.
std::string withoutEntries(const std::string& text, PatternKind kind, const std::string& key,
                           const std::string& country, std::vector<int>& removed);

// "2027-01-03": today, as an added entry's comment gives it.
std::string todayText();

// What a change makes of a list's text, given the text as it is now ("" for
// a file that is not there yet): the text to write, or nothing.
struct ListChange {
    bool write = false;
    std::string text;
};
using ListChanger = std::function<ListChange(const std::string& text)>;

struct ListFileChange {
    enum Outcome {
        CHANGED,    // the file now holds the changed text
        UNCHANGED,  // the change wanted nothing written
        REFUSED,    // the file is not one to change (a directory, a pipe, too large): `why`
        FAILED,     // a file service failed: `why`
        CONTENDED,  // another writer changed the file every time it was about to be replaced
    } outcome = UNCHANGED;
    std::string why;
    std::string text;  // CHANGED: the text written
};
// Changes a list's file in one step: its text is read, `change` says what
// it becomes, and the new text replaces the file only when the file is
// still as it was read; otherwise it is read and changed again, a few times.
// Only a regular file is changed, or a name not yet taken; a list reached
// through a symbolic link is changed where the link leads.
ListFileChange changeListFile(const std::string& file, const ListChanger& change);

// Adds `number` to the list with `text` (a block reason, a caller's name;
// "" for none) and today's date. A number that is not plausible
// (plausibleNumber) is refused, and so is a list's file that is not a
// regular file. A number the list has already is not added again.
ListEdit listNumber(const dos::ScreeningSettings& settings, ScreeningListKind kind, const std::string& number,
                    const std::string& text);
// Takes every entry of that number (or of that prefix, for one ending in
// "*") off both lists.
ListEdit unlistNumber(const dos::ScreeningSettings& settings, const std::string& number);
// Adds the last call's number to the block list, with the reason
// (KEYBOARD_BLOCK_REASON unless given) and the date; a call that brought no
// number adds nothing and says so.
ListEdit blockLastCaller(const dos::ScreeningSettings& settings, const std::string& number,
                         const std::string& reason = KEYBOARD_BLOCK_REASON);
