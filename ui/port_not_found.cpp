#include "ui/port_not_found.h"

#include "clock/clock.h"
#include "platform/dos.h"
#include "text/numbers.h"

namespace {
// How often a watched missing port is looked for while the banner waits.
constexpr double PORT_CHECK_SECONDS = 2;
}  // namespace

std::string portNotFoundLine(int port) {
    std::string number = numberText(port);
    number.pop_back();  // the port as printed: leading blank, no trailing one
    std::string text = " COM" + number + " not found - [KEY] (Hint:Run Configuration #1) ";
    int l = static_cast<int>(text.size()) - 2;
    int run = (78 - l - (l % 2)) / 2;
    std::string line = std::string(static_cast<size_t>(run), '*') + text + std::string(static_cast<size_t>(run), '*');
    if (l % 2) line += '*';
    return line;
}

bool PortNotFoundBanner(int port, int backgroundColour, bool watchPort) {
    int row = dos::cursorRow(), col = dos::cursorCol();
    std::string line = portNotFoundLine(port);
    auto draw = [&](int attribute) {
        for (size_t i = 0; i < line.size() && i < 80; ++i)
            dos::cell(24, static_cast<int>(i) + 1) = {static_cast<uint8_t>(line[i]), static_cast<uint8_t>(attribute)};
    };
    int background = (backgroundColour & 7) << 4;
    draw(0x80 | background | 15);
    TickDelay(1.5);
    draw(background | 15);
    dos::setCursor(row, col);
    if (!watchPort) {
        dos::readKey();
        return false;
    }
    double nextCheck = ElapsedClock() + PORT_CHECK_SECONDS;
    while (!dos::keyWaiting()) {
        if (ElapsedClock() >= nextCheck) {
            if (dos::comPresent(port)) return true;
            nextCheck = ElapsedClock() + PORT_CHECK_SECONDS;
        }
        dos::waitTick();
    }
    dos::readKey();
    return false;
}
