// The check of a caller against a block list of 100,000 entries (goal: well
// under a millisecond), beside the same check made entry by entry, which is
// what the index spares; and the reading of such a list, which a changed
// file costs.
#include <benchmark/benchmark.h>

#include <string>

#include "screening/numbers.h"
#include "screening/screening_list.h"
#include "screening/verdict.h"

namespace {
constexpr int ENTRIES = 100000;

// 80,000 numbers, 10,000 prefixes of 3 to 7 digits and 10,000 names of 4 to
// 15 letters, in the spellings lists have, for country 1.
std::string listText() {
    std::string text = "# a long block list\n";
    unsigned state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFFFF;
    };
    for (int i = 0; i < ENTRIES; ++i) {
        if (i % 10 < 8) {
            unsigned n = 2000000000u + static_cast<unsigned>(i) * 7919u % 799999999u;
            std::string digits = std::to_string(n);
            text += i % 2 ? "+1 (" + digits.substr(0, 3) + ") " + digits.substr(3, 3) + "-" + digits.substr(6) : digits;
            text += " reason " + std::to_string(i) + "\n";
        } else if (i % 10 == 8) {
            text += "1" + std::to_string(200 + next() % 700) + std::to_string(next() % 10000).substr(0, next() % 5) +
                    "* prefix\n";
        } else {
            std::string name;
            for (unsigned length = 4 + next() % 12; name.size() < length;) name += static_cast<char>('A' + next() % 26);
            text += "\"" + name + "\" name\n";
        }
    }
    return text;
}

const ScreeningList& bigList() {
    static const ScreeningList list = readScreeningList(listText(), "blocked.txt", "1");
    return list;
}

dos::CallerReport caller(const std::string& number, const std::string& name) {
    dos::CallerReport c;
    c.number = number;
    c.name = name;
    return c;
}

// The callers checked: the list's last number, in another spelling; a
// number that only a prefix may match; and one that nothing matches, with a
// name of 15 letters.
dos::CallerReport checkedCaller(int which, std::string& label) {
    if (which == 0) {
        const ScreeningList& list = bigList();
        for (auto e = list.entries.rbegin(); e != list.entries.rend(); ++e)
            if (e->kind == PatternKind::NUMBER) {
                label = "the last number listed";
                return caller("1" + e->key, "SMITH JOHN");
            }
    }
    if (which == 1) {
        label = "a number under a prefix";
        return caller("9095550123", "SMITH JOHN");
    }
    label = "nothing matches";
    return caller("0000000000", "ZZQQXXJJKKWWVVY");
}

// The yardstick: every entry compared in turn, as a list without an index would be.
long linearMatch(const ScreeningList& list, const dos::CallerReport& who) {
    std::string national = nationalNumber(who.number, list.country);
    std::string name;
    for (char c : who.name) name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    long prefix = -1, named = -1;
    size_t longest = 0;
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const ListEntry& e = list.entries[i];
        if (e.kind == PatternKind::NUMBER && e.key == national) return static_cast<long>(i);
        if (e.kind == PatternKind::PREFIX && national.compare(0, e.key.size(), e.key) == 0 &&
            (prefix < 0 || e.key.size() > longest)) {
            prefix = static_cast<long>(i);
            longest = e.key.size();
        }
        if (e.kind == PatternKind::NAME && named < 0 && name.find(e.key) != std::string::npos)
            named = static_cast<long>(i);
    }
    return prefix >= 0 ? prefix : named;
}
}  // namespace

static void ScreeningCheck(benchmark::State& state) {
    const ScreeningList& list = bigList();
    const ScreeningList allow;
    std::string label;
    const dos::CallerReport who = checkedCaller(static_cast<int>(state.range(0)), label);
    state.SetLabel(label);
    for (auto _ : state) {
        Screening s = screenCaller(list, allow, dos::ScreeningMode::BLOCK_LISTED, who);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(ScreeningCheck)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

static void ScreeningCheckEntryByEntry(benchmark::State& state) {
    const ScreeningList& list = bigList();
    std::string label;
    const dos::CallerReport who = checkedCaller(static_cast<int>(state.range(0)), label);
    state.SetLabel(label);
    for (auto _ : state) benchmark::DoNotOptimize(linearMatch(list, who));
}
BENCHMARK(ScreeningCheckEntryByEntry)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

static void ScreeningListReading(benchmark::State& state) {
    const std::string text = listText();
    for (auto _ : state) {
        ScreeningList list = readScreeningList(text, "blocked.txt", "1");
        benchmark::DoNotOptimize(list);
    }
    state.counters["entries"] = static_cast<double>(bigList().entries.size());
}
BENCHMARK(ScreeningListReading)->Unit(benchmark::kMillisecond)->Iterations(5);
