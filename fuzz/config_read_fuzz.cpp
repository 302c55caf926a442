// The configuration reader on any bytes, as a hand-edited or damaged file
// holds them: it ends with the settings or with a run-time error, never
// with a crash, a hang or memory without bound. What it gives the texts
// that go to the modem holds no control byte and stays within a line.
#include <vector>

#include "base/runtime_error.h"
#include "config/configfile.h"
#include "config/settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string dir = freshScratchDirectory("read");
    FuzzPlatform platform(dir);
    writeScratchFile(dir + "/TOLVERN.CFG", inputText(data, size));
    setDefaultSettings();
    try {
        readConfigFile("TOLVERN.CFG");
    } catch (const RuntimeError&) {
        // a bad file is reported this way
    }
    std::vector<const std::string*> toModem = {&settings.modemInitString, &settings.notifyMessage};
    for (const WeeklySchedule* w : {&settings.forwardSchedule, &settings.notifySchedule, &settings.wakeUpSchedule})
        for (int d = 1; d <= 7; ++d) toModem.push_back(&w->day[d].number);
    for (const std::string* text : toModem) {
        expect(text->size() <= 65536, "no text of a modem command is longer than a line of the file");
        for (char c : *text) {
            auto b = static_cast<unsigned char>(c);
            expect(b >= 0x20 && b != 0x7f, "no control byte of the file reaches a modem command");
        }
    }
    return 0;
}
