// What the screens do when an operation has lost its COM port.
#pragma once

// Lets the port go, then shows the port-not-found banner on the configured
// background and waits as it does (ui/port_not_found.h); true when the
// watched port came back before a key.
bool showLostPort(int port, bool watchPort = false);
