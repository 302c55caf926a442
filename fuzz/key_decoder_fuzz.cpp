// The terminal's key decoder on any bytes with any timing. The input is the
// ESCDELAY text up to a first NUL byte, then the bytes from the terminal,
// 0.5 ms apart; the byte FE followed by a count n is a pause of 4n ms after
// which the decoder looks again (FE FF, or FE as the last byte, is the byte FE itself). Whatever
// comes, every event is a key code or a mouse cell the program can take, and
// once the Esc delay has passed with nothing new, nothing is left pending.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/linux/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    size_t start = 0;
    double escDelay = DEFAULT_ESC_DELAY;
    if (nul) {
        std::string setting(reinterpret_cast<const char*>(data), static_cast<size_t>(nul - data));
        escDelay = escDelayFromEnvironment(setting.c_str());
        expect(escDelay >= 0.001 && escDelay <= 10, "the Esc delay is kept to 1 ms..10 s");
        start = static_cast<size_t>(nul - data) + 1;
    }
    KeyDecoder decoder(escDelay);
    std::vector<InputEvent> events;
    double now = 0;
    for (size_t i = start; i < size; ++i) {
        if (data[i] == 0xFE && i + 1 < size && data[i + 1] != 0xFF) {
            now += 0.004 * data[++i];
            decoder.expire(now, events);
            continue;
        }
        if (data[i] == 0xFE && i + 1 < size) ++i;  // FE FF: the byte FE (a last FE is itself)
        now += 0.0005;
        decoder.feed(data[i], now, events);
    }
    decoder.expire(now + escDelay + 0.001, events);
    expect(!decoder.pending(), "nothing is left pending once the Esc delay has passed");
    for (const InputEvent& e : events) {
        if (e.kind == InputEvent::KEY) {
            expect(e.code >= 0 && e.code < 512, "a key is a character code or 256 + a scan code");
        } else {
            expect(e.row >= 1 && e.col >= 1, "a mouse event is at a cell of the screen");
            expect(e.button >= -1 && e.button <= 2, "a mouse button is left, right, middle or all");
        }
    }
    return 0;
}
