// The shell's one record, and the reset of every layer's record. Each layer
// of the program keeps its writable state in one record of its own folder
// (ui/ui_record.h, config/config_record.h, monitor/monitor_record.h, this
// one), each member with its default from its own definition, and
// resetProgramState renews them all at once, so that runs can follow one
// another in one process. A test of the build (tests/layers/records.sh)
// fails on any other writable global.
#pragma once

#include "ui/screen.h"

struct ShellRecord {
    RectBuffer menuScreenCopy;  // the main menu as first drawn, put back at every pass
    // The main menu's next pass begins monitoring without asking: at start
    // with /G:M, and again when the port that monitoring begun so lost is back.
    bool monitorWithoutAsking = false;
    bool configurationNotRegular = false;  // its name is a device, pipe, socket or directory: not read
};

extern ShellRecord shellRecord;

void resetShellRecord();

// Every program-wide record as at process entry, layer by layer from the bottom.
void resetProgramState();
