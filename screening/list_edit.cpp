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
            blank = !pattern.empty();
            continue;
        }
        if (blank) pattern += ' ';
        blank = false;
        pattern += c;
    }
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
    if (isNumberCharacter(text[0]) || text[0] == '*' || text.find('#') != std::string::npos)
        return "\"" + text + "\"";
    return text;
}

std::string lineEnd(const std::string& text) {
    size_t lf = text.find('\n');
    return lf != std::string::npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

std::string listName(ScreeningListKind kind, const std::string& file) {
    return std::string(listKindText(kind)) + " " + printableText(file);
}

std::string linesText(const std::vector<int>& lines) {
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? ", " : "") + std::to_string(lines[i]);
    return text;
}

enum class Replaced { DONE, CHANGED_MEANWHILE };

// Puts `text` in place of the list's file, which `before` read, in one
// step; raises the file services' error. When the file is no longer what
// was read, nothing is replaced.
Replaced replaceList(const std::string& file, const std::string& text, const ListFileText& before) {
    // A list reached through a link is replaced where the link leads, and the link stays.
    std::string target = dos::trueName(file);
    std::string temp;
    int handle = -1;
    retryDeviceIo([&] { handle = dos::fileCreateUnique(target, temp); });
    try {
        retryDeviceIo([&] { dos::fileWrite(handle, text); });
        retryDeviceIo([&] { dos::fileCommit(handle); });
        dos::fileClose(handle);
        handle = -1;
        dos::FileIdentity now;
        bool present = dos::fileIdentity(target, now);
        if (present != (before.state == ListFileText::READ) || (present && !(now == before.identity))) {
            dos::fileDelete(temp);
            return Replaced::CHANGED_MEANWHILE;
        }
        retryDeviceIo([&] { dos::fileReplace(temp, target); });
    } catch (const RuntimeError&) {
        if (handle >= 0) dos::fileClose(handle);
        try {
            dos::fileDelete(temp);
        } catch (const RuntimeError&) {
        }
        throw;
    }
    return Replaced::DONE;
}

ListEdit refusedNumber(const std::string& number) {
    return {false,
            {"\"" + printableText(number) +
             "\" is not a number to list: at most 32 characters of digits, +, blanks and -, with a * at the end "
             "for a prefix"}};
}

// The entry a number stands for, as a list would read it.
bool entryFor(const std::string& line, const std::string& country, ListEntry& entry) {
    ListLine read = readListLine(line, country);
    if (read.kind != ListLine::ENTRY) return false;
    entry = read.entry;
    return true;
}

long entryWithKey(const ScreeningList& list, PatternKind kind, const std::string& key) {
    for (size_t i = 0; i < list.entries.size(); ++i)
        if (list.entries[i].kind == kind && list.entries[i].key == key) return static_cast<long>(i);
    return -1;
}
}  // namespace

std::string entryLine(const std::string& number, const std::string& text, const std::string& date) {
    std::string line = patternOf(number);
    std::string cleaned = quotedIfNeeded(cleanEntryText(text));
    if (!cleaned.empty()) line += " " + cleaned;
    if (!date.empty()) line += "  # added " + date;
    return line;
}

std::string withLineAdded(const std::string& text, const std::string& line) {
    std::string end = lineEnd(text);
    std::string out = text;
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
        std::string line = text.substr(at, (end == std::string::npos ? text.size() : end) - at);
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        ListLine read = readListLine(line, country);
        if (read.kind == ListLine::ENTRY && read.entry.kind == kind && read.entry.key == key) {
            removed.push_back(number);
            if (number == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) out += "\xEF\xBB\xBF";
        } else {
            out.append(text, at, next - at);
        }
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

ListEdit listNumber(const dos::ScreeningSettings& settings, ScreeningListKind kind, const std::string& number,
                    const std::string& text) {
    ListEntry wanted;
    std::string line = entryLine(number, text, todayText());
    if (!plausibleNumber(number) || !entryFor(line, settings.country, wanted)) return refusedNumber(number);
    const std::string& file = kind == ScreeningListKind::BLOCK ? settings.blockList : settings.allowList;
    ListEdit edit;
    for (int attempt = 0; attempt < EDIT_ATTEMPTS; ++attempt) {
        ListFileText read = readListFile(file);
        if (read.state == ListFileText::REFUSED) {
            edit.said.push_back("the " + listName(kind, file) + " cannot be changed: " + read.why);
            return edit;
        }
        ScreeningList list = readScreeningList(read.text, file, settings.country);
        if (long found = entryWithKey(list, wanted.kind, wanted.key); found >= 0) {
            const ListEntry& entry = list.entries[static_cast<size_t>(found)];
            edit.done = true;
            edit.said.push_back(printableText(wanted.pattern) + " is on the " + listName(kind, file) +
                                " already (line " + std::to_string(entry.line) + ": " +
                                printableText(entry.pattern) + ")");
            return edit;
        }
        std::string changed = withLineAdded(read.text, line);
        try {
            if (replaceList(file, changed, read) == Replaced::CHANGED_MEANWHILE) continue;
        } catch (const RuntimeError& e) {
            edit.said.push_back("the " + listName(kind, file) + " cannot be written: " + fileErrorText(e.number));
            return edit;
        }
        ScreeningList now = readScreeningList(changed, file, settings.country);
        edit.done = true;
        edit.said.push_back("added to the " + listName(kind, file) + " (line " +
                            std::to_string(now.entries.empty() ? 0 : now.entries.back().line) +
                            "): " + printableText(line));
        break;
    }
    if (!edit.done) {
        edit.said.push_back("the " + listName(kind, file) + " was changed by another program each time; nothing was added");
        return edit;
    }
    // A number on both lists is allowed, which is worth a word.
    if (wanted.kind == PatternKind::NUMBER) {
        ScreeningListKind otherKind = kind == ScreeningListKind::BLOCK ? ScreeningListKind::ALLOW : ScreeningListKind::BLOCK;
        const std::string& otherFile = kind == ScreeningListKind::BLOCK ? settings.allowList : settings.blockList;
        ScreeningList other = readScreeningList(readListFile(otherFile).text, otherFile, settings.country);
        dos::CallerReport caller;
        caller.number = wanted.pattern;
        if (long found = matchingEntry(other, caller); found >= 0)
            edit.said.push_back("the " + listName(otherKind, otherFile) + " has it too (line " +
                                std::to_string(other.entries[static_cast<size_t>(found)].line) +
                                "), and the allow list wins");
    }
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
        const std::string& file = kind == ScreeningListKind::BLOCK ? settings.blockList : settings.allowList;
        bool settled = false;
        for (int attempt = 0; attempt < EDIT_ATTEMPTS && !settled; ++attempt) {
            ListFileText read = readListFile(file);
            settled = true;
            if (read.state == ListFileText::ABSENT) break;
            if (read.state == ListFileText::REFUSED) {
                edit.done = false;
                edit.said.push_back("the " + listName(kind, file) + " cannot be changed: " + read.why);
                break;
            }
            std::vector<int> removed;
            std::string changed = withoutEntries(read.text, wanted.kind, wanted.key, settings.country, removed);
            if (removed.empty()) break;
            try {
                settled = replaceList(file, changed, read) == Replaced::DONE;
            } catch (const RuntimeError& e) {
                edit.done = false;
                edit.said.push_back("the " + listName(kind, file) + " cannot be written: " + fileErrorText(e.number));
                break;
            }
            if (!settled) continue;
            removedAny = true;
            edit.said.push_back("taken off the " + listName(kind, file) + ": " + linesText(removed));
        }
        if (!settled) {
            edit.done = false;
            edit.said.push_back("the " + listName(kind, file) +
                                " was changed by another program each time; nothing was taken off it");
        }
    }
    if (!removedAny && edit.done) edit.said.push_back(printableText(wanted.pattern) + " was on neither list");
    return edit;
}

ListEdit blockLastCaller(const dos::ScreeningSettings& settings, const std::string& number) {
    if (number.empty()) return {false, {"the last call brought no number: nothing was added"}};
    // An exchange may set its numbers out otherwise: their digits are the number.
    std::string listed = number;
    if (!plausibleNumber(listed)) {
        listed.clear();
        for (char c : number)
            if (isDigit(c) || (c == '+' && listed.empty())) listed += c;
    }
    if (!plausibleNumber(listed))
        return {false, {"the last call's number \"" + printableText(number) + "\" is no number to list"}};
    return listNumber(settings, ScreeningListKind::BLOCK, listed, KEYBOARD_BLOCK_REASON);
}
