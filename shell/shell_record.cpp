#include "shell/shell_record.h"

#include "config/config_record.h"
#include "monitor/monitor_record.h"
#include "ui/ui_record.h"

ShellRecord shellRecord;

void resetShellRecord() { shellRecord = ShellRecord{}; }

void resetProgramState() {
    resetUiRecord();
    resetConfigRecord();
    resetMonitorRecord();
    resetShellRecord();
}
