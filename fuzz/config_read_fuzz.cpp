// The configuration reader on any bytes, as a hand-edited or damaged file
// holds them: it ends with the settings or with a run-time error, never
// with a crash, a hang or memory without bound.
#include "config/configfile.h"
#include "config/settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/runtime_error.h"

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
    return 0;
}
