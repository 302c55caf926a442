/*
 * Decides what happens to a call by looking its caller up in the allow list and then in the block
 * list. matchingEntry tries the number, the name and the reason for a missing number, in that
 * order, and gives the entry's position or -1. screenCaller turns the position into a verdict and
 * copies the entry's details, and screeningReport puts the result into the form for reporting.
 * Nothing is kept between calls, and the lists are only read.
 */
#include "screening/verdict.h"

#include <string_view>

#include "screening/numbers.h"

namespace {
bool hasDigit(const std::string& s) {
    for (char c : s)
        if (c >= '0' && c <= '9') return true;
    return false;
}

std::string lowerCase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

long numberEntry(const ScreeningList& list, const std::string& number) {
    // Without a digit the national form would be "", which names no number to look up.
    if (!hasDigit(number)) return -1;
    // The list's own country is used, because its keys were made with it; another would give forms
    // that do not compare.
    std::string national = nationalNumber(number, list.country);
    if (auto it = list.numbers.find(national); it != list.numbers.end()) return static_cast<long>(it->second);
    std::string_view view(national);
    // The lengths run from the longest down, so the most specific prefix wins: with 1900 and 190
    // listed and no country set, 19005550123 finds 1900.
    for (size_t length : list.prefixLengths) {
        if (length > view.size()) continue;
        if (auto it = list.prefixes.find(view.substr(0, length)); it != list.prefixes.end())
            return static_cast<long>(it->second);
    }
    return -1;
}

// Every stretch of the caller's name that is as long as some listed name
// is looked up, so the cost grows with the name and the lengths listed, not
// with the list.
long nameEntry(const ScreeningList& list, const std::string& name) {
    if (name.empty() || list.names.empty()) return -1;
    std::string folded = lowerCase(name);
    std::string_view view(folded);
    // Among several names found, the lowest position wins, which is the entry that comes first in
    // the file, however long the names are. The search therefore cannot stop at its first find.
    long first = -1;
    for (size_t length : list.nameLengths) {
        // Adding to the position, rather than subtracting the length from the size, keeps a listed
        // name longer than the caller's from wrapping around.
        for (size_t at = 0; at + length <= view.size(); ++at) {
            auto it = list.names.find(view.substr(at, length));
            if (it != list.names.end() && (first < 0 || static_cast<long>(it->second) < first))
                first = static_cast<long>(it->second);
        }
    }
    return first;
}

long wordEntry(const ScreeningList& list, const dos::CallerReport& caller) {
    // NO_CALLER_ID needs all three fields empty. The other words need an empty number and an exact
    // privacy text, so a name alone matches no word. The position given back may itself be -1,
    // when the list lacks that word.
    if (caller.number.empty() && caller.name.empty() && caller.privacy.empty())
        return list.words[static_cast<size_t>(CallerWord::NO_CALLER_ID)];
    if (!caller.number.empty()) return -1;
    for (CallerWord word : {CallerWord::PRIVATE, CallerWord::OUT_OF_AREA, CallerWord::ANONYMOUS})
        if (caller.privacy == callerWordText(word)) return list.words[static_cast<size_t>(word)];
    return -1;
}

void takeEntry(Screening& screening, const ScreeningList& list, long index, ScreeningListKind kind) {
    const ListEntry& entry = list.entries[static_cast<size_t>(index)];
    screening.listed = true;
    screening.list = kind;
    // The details are copied, so the result stays good when the list is read again.
    screening.entry = entry.pattern;
    screening.text = entry.text;
    screening.line = entry.line;
}
}  // namespace

long matchingEntry(const ScreeningList& list, const dos::CallerReport& caller) {
    if (long found = numberEntry(list, caller.number); found >= 0) return found;
    if (long found = nameEntry(list, caller.name); found >= 0) return found;
    return wordEntry(list, caller);
}

Screening screenCaller(const ScreeningList& block, const ScreeningList& allow, dos::ScreeningMode mode,
                       const dos::CallerReport& caller) {
    Screening screening;
    if (mode == dos::ScreeningMode::OFF) return screening;
    // The verdict is worked out in the same way when only logging; the flag is what tells the two
    // apart.
    screening.logOnly = mode == dos::ScreeningMode::LOG_ONLY;
    // The allow list goes first, so a caller on both lists is let through, even where the block
    // list's entry is the more exact.
    if (long found = matchingEntry(allow, caller); found >= 0) {
        screening.verdict = ScreeningVerdict::ALLOWED;
        takeEntry(screening, allow, found, ScreeningListKind::ALLOW);
    } else if (long blocked = matchingEntry(block, caller); blocked >= 0) {
        screening.verdict = ScreeningVerdict::BLOCKED;
        takeEntry(screening, block, blocked, ScreeningListKind::BLOCK);
    } else if (mode == dos::ScreeningMode::ALLOW_LISTED_ONLY) {
        // No entry matched, so takeEntry is not called and the entry's details stay unset. The
        // list is set to ALLOW because being missing from it is what blocked the call.
        screening.verdict = ScreeningVerdict::BLOCKED;
        screening.list = ScreeningListKind::ALLOW;
    }
    return screening;
}

const char* verdictWord(ScreeningVerdict verdict) {
    switch (verdict) {
    case ScreeningVerdict::BLOCKED: return "blocked";
    case ScreeningVerdict::ALLOWED: return "allowed";
    case ScreeningVerdict::NONE: break;
    }
    return "none";
}

dos::ScreeningReport screeningReport(const Screening& screening) {
    dos::ScreeningReport report;
    report.verdict = verdictWord(screening.verdict);
    report.entry = screening.entry;
    report.text = screening.text;
    report.logOnly = screening.logOnly;
    return report;
}
