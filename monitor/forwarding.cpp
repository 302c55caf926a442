#include "monitor/forwarding.h"

// Call forwarding is not built yet; its places in the monitoring loop are
// kept so that each only has to be filled in.
void setForwarding(int, bool) {}
bool threeWayTrigger(int) { return false; }
void threeWayAdvance() {}
void privateForwardingTrigger(int, int) {}
void privateForwardingEndPass() {}
void scheduledForwardingPass() {}
void privateForwardingWindowPass() {}
