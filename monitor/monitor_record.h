// The monitoring layer's one record: the monitoring loop's state, each
// action's state and the status panels, what the exchange was last asked
// for, the classifier's last result, call screening's lists and count, and
// the open call log. Each member
// takes its default from its own definition, and resetMonitorRecord renews
// them all (the program's reset calls it with the other layers' resets).
// The layer keeps no other writable global: a test of the build
// (tests/layers/records.sh) fails on one.
#pragma once

#include "monitor/actions.h"
#include "monitor/cadence.h"
#include "monitor/call_screening.h"
#include "monitor/forwarding.h"
#include "monitor/line_words.h"
#include "monitor/monitor_state.h"
#include "monitor/status_screen.h"

struct MonitorRecord {
    MonitorState monitorState;
    StatusPanels statusPanels;
    WakeUpCall wakeUpCall;
    Notification notification;
    AnswerBeepHangup answerBeepHangup;
    ScheduledForwarding scheduledForwarding;
    PrivateForwarding privateForwarding;
    ThreeWayForwarding threeWayForwarding;
    ExchangeForwarding exchangeForwarding;
    LineWords lineWords;
    CallScreening callScreening;
    int lastCadence = CADENCE_NONE;
    int callLogHandle = -1;  // the open call log, -1 while closed
};

extern MonitorRecord monitorRecord;

void resetMonitorRecord();
