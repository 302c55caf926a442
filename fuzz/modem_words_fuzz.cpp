// The reader of the modem's words on any bytes, split anywhere. The first
// byte chooses where the rest is cut in two; the events must be the same as
// for the bytes in one piece. Whatever comes, no event holds a control byte
// or more than a line's worth, every dropped packet is counted, a caller's
// text made safe for the screen holds only code-page characters, and the
// text for the machine is valid UTF-8 with no control character.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "modem/caller_display.h"
#include "modem/result_words.h"

namespace {
std::vector<ModemEvent> readAll(const std::string& a, const std::string& b, ModemWordReader& reader) {
    std::vector<ModemEvent> events;
    readModemBytes(reader, a, events);
    readModemBytes(reader, b, events);
    endModemBytes(reader, events);
    return events;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes = inputText(data + 1, size - 1);
    size_t cut = bytes.empty() ? 0 : data[0] % (bytes.size() + 1);
    ModemWordReader whole, split;
    std::vector<ModemEvent> once = readAll(bytes, "", whole);
    std::vector<ModemEvent> twice = readAll(bytes.substr(0, cut), bytes.substr(cut), split);
    expect(once.size() == twice.size(), "the events do not depend on how the bytes were split");
    expect(whole.badPackets == split.badPackets, "dropped packets are counted alike however the bytes were split");
    long bad = 0;
    for (size_t i = 0; i < once.size(); ++i) {
        const ModemEvent& e = once[i];
        expect(describeModemEvent(e) == describeModemEvent(twice[i]), "the same event whatever the split");
        expect(e.text.size() <= MODEM_LINE_BYTES, "no event holds more than a line");
        for (char c : e.text) {
            auto u = static_cast<unsigned char>(c);
            expect(u >= 0x20 && u != 0x7f, "no control byte in an event's text");
        }
        if (e.kind == ModemEvent::BAD_PACKET) ++bad;
        if (e.kind == ModemEvent::RING)
            expect(e.report == 0 || std::string("ABCD123").find(e.report) != std::string::npos,
                   "a ring names a cadence the modems use, or none");
        std::string shown = callerTextForScreen(e.text, 40);
        expect(shown.size() <= 40, "the screen text keeps to its cells");
        for (char c : shown) expect(static_cast<unsigned char>(c) >= 0x20, "no control code reaches the screen");
        // Valid UTF-8 with no control character is read back as itself.
        std::string told = callerTextAsUtf8(e.text);
        expect(callerTextAsUtf8(told) == told, "the machine's text is valid UTF-8 with no control character");
        for (char c : told) {
            auto u = static_cast<unsigned char>(c);
            expect(u >= 0x20 && u != 0x7f, "no control byte in the machine's text");
        }
    }
    expect(bad == whole.badPackets, "every dropped packet is counted once");
    CallerId caller;
    for (const auto& e : once) noteCaller(caller, e);
    expect(!caller.numberGiven || !caller.number.empty() || caller.numberPrivacy != CallerPrivacy::NONE,
           "an empty number is no number");
    return 0;
}
