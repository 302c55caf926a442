// Whatever settings a file gives, writing them and reading the written file
// gives the same settings again, to what the file can hold: the file written
// from them is the same, byte for byte.
#include "base/runtime_error.h"
#include "config/configfile.h"
#include "config/settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string dir = freshScratchDirectory("round-trip");
    FuzzPlatform platform(dir);
    writeScratchFile(dir + "/HAND.CFG", inputText(data, size));
    setDefaultSettings();
    try {
        readConfigFile("HAND.CFG");
    } catch (const RuntimeError&) {
        return 0;
    }
    writeConfigFile("FIRST.CFG");
    setDefaultSettings();
    readConfigFile("FIRST.CFG");
    writeConfigFile("SECOND.CFG");
    expect(readScratchFile(dir + "/FIRST.CFG") == readScratchFile(dir + "/SECOND.CFG"),
           "a saved configuration reads back to the settings it was saved from");
    return 0;
}
