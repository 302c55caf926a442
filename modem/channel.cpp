#include "modem/channel.h"

#include "clock/clock.h"
#include "config/configfile.h"
#include "config/settings.h"
#include "platform/dos.h"

ModemChannel modemChannel;

std::string modemOpenText(int port) { return "COM" + std::to_string(port) + ":1200,n,8,1,DS,CS,CD"; }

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

void PortNotFoundBanner(int port) {
    int row = dos::cursorRow(), col = dos::cursorCol();
    std::string line = portNotFoundLine(port);
    auto draw = [&](int attribute) {
        for (size_t i = 0; i < line.size() && i < 80; ++i)
            dos::cell(24, static_cast<int>(i) + 1) = {static_cast<uint8_t>(line[i]), static_cast<uint8_t>(attribute)};
    };
    int background = (settings.backgroundColor & 7) << 4;
    draw(0x80 | background | 15);
    TickDelay(1.5);
    draw(background | 15);
    dos::setCursor(row, col);
    dos::readKey();
}
