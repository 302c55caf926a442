#include "monitor/actions.h"

#include "monitor/calllog.h"
#include "monitor/monitor.h"
#include "platform/dos.h"
#include "shell/startup.h"

void endFromMonitoring(int exitCode) {
    closeCallLog();
    dos::closeAllFiles();
    restoreDosScreen();
    dos::exitProgram(exitCode);
}

void automaticAbort(int cadence) {
    const bool* armed = startupOptions.autoAbortSet;
    if (cadence >= 1 && cadence <= 3 && armed[0] && armed[cadence]) endFromMonitoring(250 + cadence);
}

int switchAbort(const BurstTiming& t, int cadence) {
    const auto& table = startupOptions.switchAbortTable;
    int count = table[0].rings;
    if (count < 1) return cadence;
    cadence = classifyCadence(static_cast<float>(t.r1End - t.t0), static_cast<float>(t.r2Start - t.r1End),
                              static_cast<float>(t.r2End - t.r2Start));
    for (int i = 1; i <= count; ++i) {
        const SwitchAbortEntry& e = table[i];
        if (e.rings * e.cadence == t.burstCount && e.cadence == cadence) endFromMonitoring(10 * e.cadence + e.rings);
    }
    return cadence;
}

// The wake-up call, notification, answer-beep-hangup and the configuration
// abort are not built yet; their places in the loop are kept so that each
// only has to be filled in.
bool abhAnswerCall(const BurstTiming&) { return false; }
void notifyTrigger(int) {}
void wakeUpPass() {}
void notifyPass() {}
void abhWindowPass() {}
void configAbortPass() {}
