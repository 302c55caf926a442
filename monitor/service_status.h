// What the monitoring screen's panels show, in one line for the machine's
// service manager (its status), so that a monitor run without a screen can
// still be looked at.
#pragma once

#include <string>

// "monitoring COM1", then what is going on: a modem that never answered OK,
// forwarding on to a number,
// Private Forwarding, a three-way call, a notify call pending,
// answer-beep-hangup answering, each after "; ".
std::string monitorStatusLine();
// Tells the machine that line; it passes on only a changed one.
void reportMonitorStatus();
