#include "platform/linux/serial.h"

std::unique_ptr<ComPort> openLinuxComPort(int) { return nullptr; }

void serialEmergencyClose() {}
