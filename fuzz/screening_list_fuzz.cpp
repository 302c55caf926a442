// The reader of the screening lists on any bytes. The first byte chooses
// the country the numbers are read for (none, 1, 44, 39); the rest is the
// list. Whatever it holds, the warnings are single printable lines, no
// entry holds a control byte, the index finds each key's first entry, a
// caller with an entry's own number or name is matched, an entry written
// again as korvel --block writes it reads back the same, and taking an
// entry off leaves every other.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "screening/entry_text.h"
#include "screening/list_edit.h"
#include "screening/numbers.h"
#include "screening/screening_list.h"
#include "screening/verdict.h"

namespace {
bool printableLine(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

long firstWithKey(const ScreeningList& list, PatternKind kind, const std::string& key) {
    for (size_t i = 0; i < list.entries.size(); ++i)
        if (list.entries[i].kind == kind && list.entries[i].key == key) return static_cast<long>(i);
    return -1;
}

void expectIndexed(const ScreeningList& list, const KeyIndex& index, PatternKind kind, const char* what) {
    for (const auto& [key, at] : index)
        expect(at < list.entries.size() && static_cast<long>(at) == firstWithKey(list, kind, key),
               std::string("the index of ") + what + " finds each key's first entry");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const COUNTRIES[] = {"", "1", "44", "39"};
    const std::string country = COUNTRIES[data[0] % 4];
    const std::string text = inputText(data + 1, size - 1);
    ScreeningList list = readScreeningList(text, "list.txt", country);

    for (const std::string& warning : list.warnings)
        expect(printableLine(warning) && warning.rfind("list.txt:", 0) == 0, "a warning is one printable line");
    int line = 0;
    size_t numbers = 0, prefixes = 0, names = 0;
    for (const ListEntry& e : list.entries) {
        expect(e.line > line, "the entries are in the file's order");
        line = e.line;
        expect(printableLine(e.pattern) && printableLine(e.text), "no entry holds a control byte");
        expect(!e.pattern.empty(), "an entry has a pattern");
        numbers += e.kind == PatternKind::NUMBER;
        prefixes += e.kind == PatternKind::PREFIX;
        names += e.kind == PatternKind::NAME;
    }
    expectIndexed(list, list.numbers, PatternKind::NUMBER, "numbers");
    expectIndexed(list, list.prefixes, PatternKind::PREFIX, "prefixes");
    expectIndexed(list, list.names, PatternKind::NAME, "names");
    expect(list.numbers.size() <= numbers && list.prefixes.size() <= prefixes && list.names.size() <= names,
           "the index holds no key that no entry has");
    expect(list.prefixLengths.size() <= list.prefixes.size() && list.nameLengths.size() <= list.names.size(),
           "each length indexed is a key's");

    for (size_t i = 0; i < list.entries.size(); ++i) {
        const ListEntry& e = list.entries[i];
        dos::CallerReport caller;
        if (e.kind == PatternKind::NUMBER) {
            caller.number = e.pattern;
            long found = matchingEntry(list, caller);
            expect(found >= 0 && list.entries[static_cast<size_t>(found)].kind == PatternKind::NUMBER &&
                       list.entries[static_cast<size_t>(found)].key == e.key,
                   "a caller with an entry's number is matched by that number");
        } else if (e.kind == PatternKind::NAME) {
            caller.name = e.key;
            long found = matchingEntry(list, caller);
            expect(found >= 0 && found <= static_cast<long>(i) &&
                       list.entries[static_cast<size_t>(found)].kind == PatternKind::NAME,
                   "a caller with an entry's name is matched by a name no later in the list");
        }
        // Written again as an edit writes it, the entry reads back the same.
        if ((e.kind == PatternKind::NUMBER || e.kind == PatternKind::PREFIX) && plausibleNumber(e.pattern)) {
            std::string written = entryLine(e.pattern, e.text, "2027-01-03");
            ListLine again = readListLine(written, country);
            expect(again.kind == ListLine::ENTRY && again.entry.kind == e.kind && again.entry.key == e.key &&
                       again.entry.text == cleanEntryText(e.text),
                   "an entry written again reads back with its key and its text: " + written);
        }
    }

    if (!list.entries.empty()) {
        const ListEntry& first = list.entries.front();
        std::vector<int> removed;
        std::string rest = withoutEntries(text, first.kind, first.key, country, removed);
        ScreeningList after = readScreeningList(rest, "list.txt", country);
        size_t same = 0;
        for (const ListEntry& e : list.entries) same += e.kind == first.kind && e.key == first.key;
        expect(removed.size() == same && after.entries.size() == list.entries.size() - same &&
                   firstWithKey(after, first.kind, first.key) < 0,
               "taking an entry off takes every line of it and leaves every other");
    }
    return 0;
}
