// Every program-wide record of the program, in one place. Each gets its
// default from its own definition (here, or in its type), and
// resetProgramState gives all of them a fresh value at once, so that runs
// can follow one another in one process. The modules reach their records by
// their own names (settings, startupOptions, monitorState, ...), which refer
// to the members here. The program keeps no other writable global: a test
// of the build (tests/layers/records.sh) fails on one.
#pragma once

#include <string>

#include "config/settings.h"
#include "monitor/actions.h"
#include "monitor/cadence.h"
#include "monitor/forwarding.h"
#include "monitor/monitor.h"
#include "monitor/status_screen.h"
#include "shell/startup.h"
#include "ui/buttons.h"
#include "ui/screen.h"

struct ProgramState {
    Settings settings;
    StartupOptions startupOptions;
    DosScreenSnapshot dosScreen;  // the DOS screen at start, put back on every orderly exit
    RectBuffer menuScreenCopy;    // the main menu as first drawn, put back at every pass
    std::string errorContext;     // the operation holding the modem channel
    ButtonTable buttonTable;
    bool mousePresent = false;
    WindowStack windowStack;
    std::string titleLines[MAX_TITLE_LINES + 1];
    int currentAttribute = 0x07;  // the colours text is written in
    int lastCadence = CADENCE_NONE;
    MonitorState monitorState;
    StatusPanels statusPanels;
    WakeUpCall wakeUpCall;
    Notification notification;
    AnswerBeepHangup answerBeepHangup;
    ScheduledForwarding scheduledForwarding;
    PrivateForwarding privateForwarding;
    ThreeWayForwarding threeWayForwarding;
    ExchangeForwarding exchangeForwarding;
    int callLogHandle = -1;  // the open call log, -1 while closed
    bool configurationNotRegular = false;  // its name is a device, pipe, socket or directory: not read
};

extern ProgramState programState;

// Every program-wide record as at process entry.
void resetProgramState();
