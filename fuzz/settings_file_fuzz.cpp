// Whatever bytes korvel.conf holds, reading them gives settings or one
// problem of one line; settings that were read, printed as --settings prints
// them, read back to the same settings with no warning but those the
// settings themselves give (a page off the loopback without TLS, say).
#include "fuzz/fuzz_support.h"
#include "platform/settings/korvel_conf.h"
#include "platform/settings/settings_registry.h"

namespace {
bool oneLine(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadedConf first;
    try {
        first = readKorvelConf(inputText(data, size), "korvel.conf", nullptr);
    } catch (const ConfProblem& problem) {
        expect(oneLine(problem.message), "a problem of the file is said on one line");
        return 0;
    }
    for (const ConfProblem& warning : first.warnings) expect(oneLine(warning.message), "a warning is one line");
    LoadedConf again;
    try {
        again = readKorvelConf(settingsReport(first), "report", nullptr);
    } catch (const ConfProblem& problem) {
        expect(false, "the printed settings read back: " + problem.message);
    }
    for (const ConfProblem& warning : again.warnings) {
        bool ownToTheSettings = false;
        for (const ConfProblem& before : first.warnings)
            ownToTheSettings = ownToTheSettings || before.what == warning.what;
        expect(ownToTheSettings, "the printed settings read back without a warning of their own: " + warning.message);
    }
    for (const SettingEntry& e : settingEntries())
        expect(e.get(again.conf) == e.get(first.conf), "the printed settings read back to the same " + e.name());
    return 0;
}
