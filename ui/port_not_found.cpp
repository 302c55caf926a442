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

bool PortNotFoundBanner(int port, int backgroundColour, bool watchPort, const std::function<bool(int)>& portBack) {
    int row = dos::cursorRow(), col = dos::cursorCol();
    std::string line = portNotFoundLine(port);
    std::string missing = "COM " + std::to_string(port) + " not found";
    // A port that is there but cannot be had says why, on the row below the
    // banner: "not found" alone would send the user to the configuration.
    std::string trouble = dos::comTrouble(port);
    // Where no screen shows, the line says why whatever the reason: a
    // device that is not there, with its path and the machine's words.
    std::string why = dos::comFailure(port);
    if (why.empty()) why = trouble;
    dos::screenNotice(dos::NoticeLevel::WARNING, "korvel: " + missing + (why.empty() ? "" : " (" + why + ")") +
                                                     (watchPort ? "; looking for it every 2 seconds" : ""));
    auto draw = [&](int attribute) {
        for (size_t i = 0; i < line.size() && i < 80; ++i)
            dos::cell(24, static_cast<int>(i) + 1) = {static_cast<uint8_t>(line[i]), static_cast<uint8_t>(attribute)};
    };
    int background = (backgroundColour & 7) << 4;
    draw(0x80 | background | 15);
    TickDelay(1.5);
    draw(background | 15);
    if (!trouble.empty()) {
        std::string shown = trouble.substr(0, 80);
        shown.resize(80, ' ');
        for (size_t i = 0; i < shown.size(); ++i)
            dos::cell(25, static_cast<int>(i) + 1) = {static_cast<uint8_t>(shown[i]),
                                                      static_cast<uint8_t>(background | 15)};
    }
    dos::setCursor(row, col);
    if (!watchPort) {
        dos::readKey();
        return false;
    }
    // Waiting for the port is monitoring too, as far as a service manager
    // can tell: it is up, and it says what it waits for.
    dos::serviceReady();
    dos::serviceStatus(missing + ": waiting for it");
    double nextCheck = ElapsedClock() + PORT_CHECK_SECONDS;
    while (!dos::keyWaiting()) {
        dos::serviceAlive();
        if (ElapsedClock() >= nextCheck) {
            if (portBack ? portBack(port) : dos::comPresent(port)) {
                std::string device = dos::comDevice(port);
                dos::screenNotice(dos::NoticeLevel::NOTICE, "korvel: COM " + std::to_string(port) + " is back" +
                                                                (device.empty() ? "" : ": " + device));
                return true;
            }
            nextCheck = ElapsedClock() + PORT_CHECK_SECONDS;
        }
        dos::waitTick();
    }
    dos::readKey();
    return false;
}
