#include "setup/findmodem.h"

#include <string>

#include "clock/clock.h"
#include "config/settings.h"
#include "modem/channel.h"
#include "platform/dos.h"
#include "setup/lost_port.h"
#include "setup/screen_colours.h"
#include "ui/screen.h"

namespace {
constexpr int FIRST_PORT = 1, LAST_PORT = 4;
constexpr double PROBE_SECONDS = 5;
constexpr int PORT_DIGIT_ROW = 5, PORT_DIGIT_COL = 17;  // "(1) Com Port : " on the configuration menu
// The search's progress, in the configuration menu's free right-hand rows.
constexpr int SEARCH_ROW = 18, SEARCH_COL = 38, SEARCH_WIDTH = 40;

void showSearch(const std::string& text) {
    std::string shown = text.substr(0, SEARCH_WIDTH);
    shown.resize(SEARCH_WIDTH, ' ');
    printAt(SEARCH_ROW, SEARCH_COL, shown, screenAttribute());
}

// True when a modem on the port answers "AT" with "OK" within the probe time.
bool modemAnswers(int port) {
    OpenModemPort(port);
    TickDelay(0.2);
    FlushModemInput();
    SendModemLine("AT");
    // The probe always lasts its full time, even after "OK" has come.
    std::string reply = CollectModemReply("OK", PROBE_SECONDS, false);
    return reply.find("OK") != std::string::npos;
}
}  // namespace

void FindModem() {
    int found = 0;
    for (int port = FIRST_PORT; port <= LAST_PORT && found == 0; ++port) {
        showSearch("Find Modem: trying COM" + std::to_string(port) + " ...");
        LostPort lost = runHoldingChannel([&] {
            if (modemAnswers(port))
                found = port;
            else
                CloseModemPort();
        });
        if (lost.lost) {
            // A missing port: the banner, a key, then the next port.
            showLostPort(lost.port);
            CloseModemPort();
        }
    }
    CloseModemPort();
    dos::mouseReset();
    // With no answer the setting keeps its value, which stays within 1..4.
    if (found != 0) settings.comPort = found;
    showSearch(found != 0 ? "Find Modem: a modem answers on COM" + std::to_string(found)
                          : "Find Modem: no modem found");
    dos::setCursorVisible(false);
    dos::cell(PORT_DIGIT_ROW, PORT_DIGIT_COL).ch = static_cast<uint8_t>('0' + settings.comPort);
}
