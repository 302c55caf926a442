#include "monitor/monitor_record.h"

MonitorRecord monitorRecord;

// The names the monitoring code knows the members by.
MonitorState& monitorState = monitorRecord.monitorState;
ExchangeForwarding& exchangeForwarding = monitorRecord.exchangeForwarding;
LineWords& lineWords = monitorRecord.lineWords;
int& lastCadence = monitorRecord.lastCadence;

void resetMonitorRecord() { monitorRecord = MonitorRecord{}; }
