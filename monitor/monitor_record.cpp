#include "monitor/monitor_record.h"

MonitorRecord monitorRecord;

// The names the monitoring code knows the members by.
MonitorState& monitorState = monitorRecord.monitorState;
StatusPanels& statusPanels = monitorRecord.statusPanels;
WakeUpCall& wakeUpCall = monitorRecord.wakeUpCall;
Notification& notification = monitorRecord.notification;
AnswerBeepHangup& answerBeepHangup = monitorRecord.answerBeepHangup;
ScheduledForwarding& scheduledForwarding = monitorRecord.scheduledForwarding;
PrivateForwarding& privateForwarding = monitorRecord.privateForwarding;
ThreeWayForwarding& threeWayForwarding = monitorRecord.threeWayForwarding;
ExchangeForwarding& exchangeForwarding = monitorRecord.exchangeForwarding;
LineWords& lineWords = monitorRecord.lineWords;
CallScreening& callScreening = monitorRecord.callScreening;
int& lastCadence = monitorRecord.lastCadence;

void resetMonitorRecord() { monitorRecord = MonitorRecord{}; }
