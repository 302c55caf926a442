#include "setup/lost_port.h"

#include "config/settings.h"
#include "modem/channel.h"
#include "ui/port_not_found.h"

bool showLostPort(int port, bool watchPort) {
    // The port is let go before the banner, which may wait for hours: its
    // lock is released for any other program, and a USB modem plugged back
    // in is not kept off its old device name by a descriptor still open on
    // the gone one.
    CloseModemPort();
    return PortNotFoundBanner(port, settings.backgroundColor, watchPort, modemAnswersOn);
}
