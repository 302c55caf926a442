/*
 * Puts numbers on the block and allow lists and takes them off, each change a whole new text that
 * takes the list file's place. The number given is first turned into the entry its own list line
 * would read back as, so it is compared by kind and key, not by spelling. changeListFile then
 * reads the list, has a caller's function make the new text and passes that to replaceList,
 * starting again from a fresh read when another writer came between. That function can therefore
 * run several times, and what it leaves in its captures must hold for the latest run alone.
 */
#include "screening/list_edit.h"

#include <cstdio>

#include "base/runtime_error.h"
#include "platform/device_retry.h"
#include "screening/entry_text.h"
#include "screening/list_files.h"
#include "screening/numbers.h"
#include "screening/verdict.h"

namespace {
// How often a change is made again when another writer changed the list
// between its reading and its replacement.
constexpr int EDIT_ATTEMPTS = 5;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A number's pattern as a list line writes it: the blanks run together, up
// to its last digit, and a prefix's "*" right after that.
std::string patternOf(const std::string& number) {
    std::string pattern;
    bool blank = false;
    for (char c : number) {
        if (c == ' ' || c == '\t') {
            // A blank is only remembered here and written before the next other character, so
            // blanks at either end never reach the pattern: "  555   1234 " becomes "555 1234".
            blank = !pattern.empty();
            continue;
        }
        if (blank) pattern += ' ';
        blank = false;
        pattern += c;
    }
    // The star has to be noticed before the cut, which drops everything after the last digit:
    // "555-*" is cut to "555" and ends as "555*". With no digit at all the result is "" or a lone
    // "*".
    size_t last = pattern.find_last_of("0123456789");
    bool prefix = !pattern.empty() && pattern.back() == '*';
    pattern = last == std::string::npos ? "" : pattern.substr(0, last + 1);
    if (prefix) pattern += '*';
    return pattern;
}

// A text that would read back otherwise goes in double quotes: one that
// begins with what a number or a prefix is made of, or holds a "#".
std::string quotedIfNeeded(const std::string& text) {
    if (text.empty()) return text;
    // Unquoted, a reason such as "24 hour sales" would run on from the number before it. The text
    // must hold no double quote of its own; entryLine sees to that by passing it through
    // cleanEntryText first.
    if (isNumberCharacter(text[0]) || text[0] == '*' || text.find('#') != std::string::npos) return "\"" + text + "\"";
    return text;
}

std::string lineEnd(const std::string& text) {
    // The first line speaks for the whole file. A text without a line feed gets "\n", and the test
    // for lf > 0 keeps the look at the byte before it inside the text.
    size_t lf = text.find('\n');
    return lf != std::string::npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

std::string listName(ScreeningListKind kind, const std::string& file) {
    return std::string(listKindText(kind)) + " " + printableText(file);
}

const std::string& listFile(const dos::ScreeningSettings& settings, ScreeningListKind kind) {
    return kind == ScreeningListKind::BLOCK ? settings.blockList : settings.allowList;
}

std::string linesText(const std::vector<int>& lines) {
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? ", " : "") + std::to_string(lines[i]);
    return text;
}

// Writes `text` beside the list and puts it in the list's place when the
// file is still what `before` read; false, with nothing replaced, when it
// is not. Raises a file service's error, with the new file taken away.
bool replaceList(const std::string& target, const std::string& text, const ListFileText& before) {
    std::string temp;
    int handle = -1;
    // Outside the try on purpose: when the creation fails there is no new file to close or delete.
    retryDeviceIo([&] { handle = dos::fileCreateUnique(target, temp); });
    try {
        retryDeviceIo([&] { dos::fileWrite(handle, text); });
        retryDeviceIo([&] { dos::fileCommit(handle); });
        dos::fileClose(handle);
        // Tells the handler below that the handle is closed already, should a later step raise an
        // error.
        handle = -1;
        dos::FileIdentity now;
        bool present = dos::fileIdentity(target, now);
        // Three things count as a change by someone else: a list that was read is gone, one that
        // was not there has appeared, or the file there now has another identity. The check comes
        // after the slow writing, as close to the replacement as it can be.
        if (present != (before.state == ListFileText::READ) || (present && !(now == before.identity))) {
            dos::fileDelete(temp);
            return false;
        }
        retryDeviceIo([&] { dos::fileReplace(temp, target); });
    } catch (const RuntimeError&) {
        if (handle >= 0) dos::fileClose(handle);
        // An error from the deletion is swallowed so that the caller hears of the first one, which
        // the throw below passes on.
        try {
            dos::fileDelete(temp);
        } catch (const RuntimeError&) {
        }
        throw;
    }
    return true;
}

ListEdit refusedNumber(const std::string& number) {
    return {false,
            {"\"" + printableText(number) +
             "\" is not a number to list: at most 32 characters of digits, +, blanks and -, with a * at the end "
             "for a prefix"}};
}

// The entry a list line stands for.
bool entryFor(const std::string& line, const std::string& country, ListEntry& entry) {
    // On false the entry is left as it was, so callers must test the result before using it.
    ListLine read = readListLine(line, country);
    if (read.kind != ListLine::ENTRY) return false;
    entry = read.entry;
    return true;
}

long entryWithKey(const ScreeningList& list, PatternKind kind, const std::string& key) {
    // The kind counts as well as the key: a number and a prefix with the same key are different
    // entries.
    for (size_t i = 0; i < list.entries.size(); ++i)
        if (list.entries[i].kind == kind && list.entries[i].key == key) return static_cast<long>(i);
    return -1;
}

// What a change that could not be made says.
std::string failure(const ListFileChange& change, ScreeningListKind kind, const std::string& file, const char* what) {
    std::string list = "the " + listName(kind, file);
    switch (change.outcome) {
    case ListFileChange::REFUSED: return list + " cannot be changed: " + change.why;
    case ListFileChange::FAILED: return list + " cannot be written: " + change.why;
    // Only CONTENDED is left for this case, since callers deal with CHANGED and UNCHANGED before
    // they ask for a message.
    default: return list + " was changed by another program each time it was about to be written; " + what;
    }
}
}  // namespace

std::string entryLine(const std::string& number, const std::string& text, const std::string& date) {
    // The number "555  1234" with the text "unit #7" and no date gives: 555 1234 "unit #7". With
    // text and date both empty the line is the pattern alone, which is how unlistNumber uses it.
    std::string line = patternOf(number);
    std::string cleaned = quotedIfNeeded(cleanEntryText(text));
    if (!cleaned.empty()) line += " " + cleaned;
    if (!date.empty()) line += "  # added " + date;
    return line;
}

std::string withLineAdded(const std::string& text, const std::string& line) {
    std::string end = lineEnd(text);
    std::string out = text;
    // Without this, a last line that lacks its line end would run together with the new entry.
    if (!out.empty() && out.back() != '\n') out += end;
    return out + line + end;
}

std::string withoutEntries(const std::string& text, PatternKind kind, const std::string& key,
                           const std::string& country, std::vector<int>& removed) {
    std::string out;
    size_t at = 0;
    for (int number = 1; at < text.size(); ++number) {
        size_t end = text.find('\n', at);
        size_t next = end == std::string::npos ? text.size() : end + 1;
        ListLine read = readListLine(text.substr(at, (end == std::string::npos ? text.size() : end) - at), country);
        if (read.kind == ListLine::ENTRY && read.entry.kind == kind && read.entry.key == key)
            removed.push_back(number);
        else
            out.append(text, at, next - at);
        at = next;
    }
    return out;
}

std::string todayText() {
    dos::DosDate date = dos::getDate();
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

ListFileChange changeListFile(const std::string& file, const ListChanger& change) {
    ListFileChange result;
    // Stands unless an attempt returns earlier, so it is the answer only when every attempt found
    // the list changed.
    result.outcome = ListFileChange::CONTENDED;
    for (int attempt = 0; attempt < EDIT_ATTEMPTS; ++attempt) {
        ListFileText read = readListFile(file);
        if (read.state == ListFileText::REFUSED) return {ListFileChange::REFUSED, read.why, ""};
        ListChange changed = change(read.text);
        if (!changed.write) return {ListFileChange::UNCHANGED, "", ""};
        try {
            if (!replaceList(dos::trueName(file), changed.text, read)) continue;
        } catch (const RuntimeError& e) {
            // A file that cannot be created is missing its directory.
            int number = e.number == ERR_FILE_NOT_FOUND ? ERR_PATH_NOT_FOUND : e.number;
            return {ListFileChange::FAILED, fileErrorText(number), ""};
        }
        // The text just written goes back to the caller, who can find line numbers in it without
        // reading a file that may have changed again.
        return {ListFileChange::CHANGED, "", changed.text};
    }
    return result;
}

ListEdit listNumber(const dos::ScreeningSettings& settings, ScreeningListKind kind, const std::string& number,
                    const std::string& text) {
    ListEntry wanted;
    // The very line to be written is read back to get the wanted entry, so a number that does not
    // survive the reading is refused before the list is touched.
    std::string line = entryLine(number, text, todayText());
    if (!plausibleNumber(number) || !entryFor(line, settings.country, wanted)) return refusedNumber(number);
    const std::string& file = listFile(settings, kind);
    ListEdit edit;
    ListFileChange change = changeListFile(file, [&](const std::string& old) {
        ScreeningList list = readScreeningList(old, file, settings.country);
        if (long found = entryWithKey(list, wanted.kind, wanted.key); found >= 0) {
            const ListEntry& entry = list.entries[static_cast<size_t>(found)];
            edit.said = {printableText(wanted.pattern) + " is on the " + listName(kind, file) + " already (line " +
                         std::to_string(entry.line) + ": " + printableText(entry.pattern) + ")"};
            return ListChange{};
        }
        return ListChange{true, withLineAdded(old, line)};
    });
    // Already listed counts as done; the message was set inside the function above.
    if (change.outcome == ListFileChange::UNCHANGED) {
        edit.done = true;
        return edit;
    }
    if (change.outcome != ListFileChange::CHANGED) return {false, {failure(change, kind, file, "nothing was added")}};
    // The new line was added at the end, so the last entry of the written text is the one just
    // made.
    ScreeningList now = readScreeningList(change.text, file, settings.country);
    edit.done = true;
    edit.said = {"added to the " + listName(kind, file) + " (line " +
                 std::to_string(now.entries.empty() ? 0 : now.entries.back().line) + "): " + printableText(line)};
    // A number on both lists is allowed, which is worth a word.
    ScreeningListKind otherKind =
        kind == ScreeningListKind::BLOCK ? ScreeningListKind::ALLOW : ScreeningListKind::BLOCK;
    const std::string& otherFile = listFile(settings, otherKind);
    ScreeningList other = readScreeningList(readListFile(otherFile).text, otherFile, settings.country);
    dos::CallerReport caller;
    caller.number = wanted.pattern;
    // The other list is asked as for a caller with this number, not by equal keys. A prefix is no
    // caller's number and is not looked up. Whatever is found only adds a message, as the change
    // is already made.
    if (long found = wanted.kind == PatternKind::NUMBER ? matchingEntry(other, caller) : -1; found >= 0)
        edit.said.push_back("the " + listName(otherKind, otherFile) + " has it too (line " +
                            std::to_string(other.entries[static_cast<size_t>(found)].line) +
                            "), and the allow list wins");
    return edit;
}

ListEdit unlistNumber(const dos::ScreeningSettings& settings, const std::string& number) {
    ListEntry wanted;
    if (!plausibleNumber(number) || !entryFor(entryLine(number, "", ""), settings.country, wanted))
        return refusedNumber(number);
    ListEdit edit;
    edit.done = true;
    bool removedAny = false;
    for (ScreeningListKind kind : {ScreeningListKind::BLOCK, ScreeningListKind::ALLOW}) {
        const std::string& file = listFile(settings, kind);
        std::vector<int> removed;
        ListFileChange change = changeListFile(file, [&](const std::string& old) {
            // Line numbers from an attempt that lost to another writer belong to an older text.
            // Kept, they would be reported as removed, and would ask for a write even if the entry
            // had gone meanwhile.
            removed.clear();
            std::string text = withoutEntries(old, wanted.kind, wanted.key, settings.country, removed);
            return ListChange{!removed.empty(), text};
        });
        if (change.outcome == ListFileChange::CHANGED) {
            removedAny = true;
            edit.said.push_back("taken off the " + listName(kind, file) + ": " + linesText(removed));
        } else if (change.outcome != ListFileChange::UNCHANGED) {
            // A failure on one list does not stop the work on the other, so the messages can tell
            // of a removal while `done` is false.
            edit.done = false;
            edit.said.push_back(failure(change, kind, file, "nothing was taken off it"));
        }
    }
    // Said only when both lists could be examined; after a failure it might not be true.
    if (!removedAny && edit.done) edit.said.push_back(printableText(wanted.pattern) + " was on neither list");
    return edit;
}

ListEdit blockLastCaller(const dos::ScreeningSettings& settings, const std::string& number, const std::string& reason) {
    if (number.empty()) return {false, {"the last call brought no number: nothing was added"}};
    // An exchange may set its numbers out otherwise ("555.123.4567"): a
    // number of a number's characters alone is its digits.
    std::string listed = number;
    bool numberCharacters = true;
    for (char c : number) numberCharacters = numberCharacters && isNumberCharacter(c);
    // A plausible number is listed as it came, with its own blanks and hyphens. One holding any
    // character that is not a number's is left alone and refused below, not reduced to whatever
    // digits it contains.
    if (!plausibleNumber(listed) && numberCharacters) {
        listed.clear();
        // A plus is kept only while nothing stands before it: "+1.555.1234" gives "+15551234".
        for (char c : number)
            if (isDigit(c) || (c == '+' && listed.empty())) listed += c;
    }
    // Asked again because the digits alone may still be too many, or none.
    if (!plausibleNumber(listed))
        return {false, {"the last call's number \"" + printableText(number) + "\" is no number to list"}};
    return listNumber(settings, ScreeningListKind::BLOCK, listed, reason);
}
