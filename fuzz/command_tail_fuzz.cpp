// The command tail, any text after the program name: it arms the switches
// within the bounds that monitoring relies on, and never crashes.
#include <string>

#include "fuzz/fuzz_support.h"
#include "shell/shell_record.h"
#include "shell/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetProgramState();
    std::string tail = inputText(data, size);
    size_t first = tail.find_first_not_of(' ');
    tail = first == std::string::npos ? "" : tail.substr(first);
    for (char& c : tail)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    helpRequested(tail);
    parseCommandTail(tail);

    const StartupOptions& o = startupOptions;
    expect(o.tailWordCount >= 0 && static_cast<size_t>(o.tailWordCount) + 1 == o.tailWords.size(),
           "the word count is the number of words");
    int count = o.switchAbortCount;
    expect(count >= 0 && count <= MAX_SWITCH_ABORTS, "the switch abort table holds at most 7 entries");
    for (int i = 0; i < count; ++i)
        expect(o.switchAbortTable[i].rings >= 1 && o.switchAbortTable[i].rings <= 3 &&
                   o.switchAbortTable[i].cadence >= 1 && o.switchAbortTable[i].cadence <= 3,
               "a switch abort entry has 1 to 3 rings of a cadence 1 to 3");
    expect(o.autoAbortSet[0] == (o.autoAbortSet[1] || o.autoAbortSet[2] || o.autoAbortSet[3]),
           "an automatic abort is armed exactly when one of its cadences is");
    expect(!o.threeWayMode || (o.threeWayMinutes >= 1 && o.threeWayMinutes <= 9),
           "three-way forwarding lasts 1 to 9 minutes");
    expect(!o.configFileName.empty(), "there is always a configuration file name");
    return 0;
}
