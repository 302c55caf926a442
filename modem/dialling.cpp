#include "modem/dialling.h"

#include "clock/clock.h"
#include "config/settings.h"
#include "modem/channel.h"

std::string DialPrefix(int dialType) {
    // Only 2 means pulse; any other value dials by tone rather than sending
    // a dial command without its method letter.
    return dialType == DIAL_PULSE ? "P" : "T";
}

int pulseFactor(int dialType) { return dialType == DIAL_PULSE ? 1 : 0; }

bool DialToneCheck(const ModemBytesHeard& heard) {
    bool result = false;
    TickDelay(1.1);
    SendModemLine("ATE1Q0D" + DialPrefix(settings.dialType) + ";");
    TickDelay(pulseFactor(settings.dialType) * 8 + 0.1);
    std::string reply = CollectModemReply("OK", 4, true, heard);
    if (reply.find("OK") != std::string::npos) result = true;
    TickDelay(0.1);
    SendModemLine(quietCommand("ATE0Q1H"));
    TickDelay(0.1);
    FlushModemInput(heard);
    return result;
}
