#include "monitor/actions.h"

#include "clock/clock.h"
#include "config/settings.h"
#include "config/startup_options.h"
#include "modem/channel.h"
#include "modem/dialling.h"
#include "monitor/calllog.h"
#include "monitor/forwarding.h"
#include "monitor/line_words.h"
#include "monitor/monitor.h"
#include "monitor/status_screen.h"
#include "platform/dos.h"
#include "ui/screen.h"
#include "ui/sound.h"

namespace {
constexpr int WAKE_ALARM = 230;  // the speaker alarm for 30 seconds, or until a key

const DayEntry& today(const WeeklySchedule& schedule) { return schedule.day[todayIndex()]; }

// Polls the elapsed clock until it is past `when`.
void waitUntilPast(double when) {
    while (ElapsedClock() <= when) {
    }
}
}  // namespace

void endFromMonitoring(int exitCode, const std::string& reason) {
    dos::screenNotice(dos::NoticeLevel::NOTICE, "korvel: " + reason + " (exit code " + std::to_string(exitCode) + ")");
    closeCallLog();
    dos::closeAllFiles();
    restoreDosScreen();
    dos::exitProgram(exitCode);
}

void automaticAbort(int cadence) {
    const bool* armed = startupOptions.autoAbortSet;
    if (cadence >= 1 && cadence <= 3 && armed[0] && armed[cadence])
        endFromMonitoring(250 + cadence, "ended by /AA: on a call of cadence " + cadenceLabel(cadence));
}

int switchAbort(const BurstTiming& t, int cadence) {
    const auto& table = startupOptions.switchAbortTable;
    int count = table[0].rings;
    if (count < 1) return cadence;
    if (!t.fromWords)
        cadence = classifyCadence(static_cast<float>(t.r1End - t.t0), static_cast<float>(t.r2Start - t.r1End),
                              static_cast<float>(t.r2End - t.r2Start));
    for (int i = 1; i <= count; ++i) {
        const SwitchAbortEntry& e = table[i];
        if (e.rings * e.cadence == t.burstCount && e.cadence == cadence)
            endFromMonitoring(10 * e.cadence + e.rings, "ended by the ring switch on " + std::to_string(e.rings) +
                                                            " ring(s) of cadence " + cadenceLabel(cadence));
    }
    return cadence;
}

void wakeUpPass() {
    MonitorState& m = monitorState;
    const DayEntry& day = today(settings.wakeUpSchedule);
    // A window ending at 0:00 is no window: it never calls. While a three-way
    // call holds the line the wake-up waits for a later pass: its digits
    // would go into that call and its end would hang the call up.
    if (!m.wakeArmed || !inWindow(day, m.nowMinute) || day.offTime <= 0 || m.threeWayState > 0) return;
    // A day without a number calls no one (the modem would dial only the
    // tones): the wake-up stays armed for a day that has one.
    if (day.number.empty() && !startupOptions.localWakeAlarm) {
        setPanelLine(m.wakePanel, 3, "No number set ");
        return;
    }
    setPanelLine(m.wakePanel, 4, "in PROGRESS");
    if (startupOptions.localWakeAlarm) {
        speakerAlarm(WAKE_ALARM);
    } else {
        const int pulse = pulseFactor(settings.dialType);
        SendModemLine("ATE1Q0S8=2D" + DialPrefix(settings.dialType) + day.number + WAKE_UP_TONES);
        TickDelay(pulse * 8 + 15);
        // The wake-up call is not a data call: any character ends it.
        SendModemLine(quietCommand("ATE0Q1"));
        TickDelay(settings.delayAdjust + 1 + pulse * 4);
    }
    // Panel lines are not blanked before a new text: this one is as wide as
    // "in PROGRESS", so that nothing of it is left.
    setPanelLine(m.wakePanel, 4, "    O N    ");
    if (day.offTime == day.onTime) {
        m.wakeArmed = false;
        setPanelLine(m.wakePanel, 4, "O F F");
    }
}

void notifyTrigger(int burstCount) {
    MonitorState& m = monitorState;
    if (!m.notifyArmed || burstCount != settings.machineRings) return;
    m.notifyPending = true;
    m.notifyAttempts = 0;
    setPanelLine(m.notifyPanel, 4, "PENDING");
    forcePeriodicPass();
}

namespace {
void notifyAttempt() {
    MonitorState& m = monitorState;
    // A line in use: tried again at the next pass, and not counted. A
    // three-way call of this program holds the line too, though the check
    // would find the modem already off hook and then hang the call up.
    if (m.threeWayState > 0) return;
    // The day changed to one without a number while the notification was
    // pending: it would dial only the message, so it ends undialled.
    if (today(settings.notifySchedule).number.empty()) {
        m.notifyPending = false;
        setPanelLine(m.notifyPanel, 3, "No number set ");
        setPanelLine(m.notifyPanel, 4, " O F F ");  // as wide as "PENDING"
        return;
    }
    if (!lineFreeForDialling()) return;
    m.notifyAttempts++;
    TickDelay(0.5);
    std::string command = "ATQD" + DialPrefix(settings.dialType) + today(settings.notifySchedule).number +
                          settings.notifyMessage;
    double limit = 3 + 0.6 * static_cast<double>(command.size());
    SendModemLine(command);
    bool busy = CollectModemReply("BUSY", limit, true).find("BUSY") != std::string::npos;
    if (m.notifyAttempts < settings.minNotifyAttempts) busy = true;
    // At the maximum the notification ends, busy or not; a maximum below 1
    // (a hand-edited file) ends it after the first attempt instead of never.
    if (m.notifyAttempts >= settings.maxNotifyAttempts) busy = false;
    if (!busy) {
        m.notifyPending = false;
        setPanelLine(m.notifyPanel, 4, "  O N  ");  // as wide as "PENDING"
    }
    TickDelay(0.2);
    // The call may still wait for a carrier. It ends here, as the next
    // command line would end it; but the modem takes that line's first
    // character as the end of the call and drops it, so a forwarding code
    // sent next in this pass would be lost and the line left forwarded.
    SendModemLine("");
}

void notifyWindow() {
    MonitorState& m = monitorState;
    if (!settings.notify) return;
    const DayEntry& day = today(settings.notifySchedule);
    if (inWindow(day, m.nowMinute) && !day.number.empty() && m.notifyEnabled) {
        m.notifyArmed = true;
        setPanelLine(m.notifyPanel, 4, "  O N  ");
    } else {
        // Outside the window (a window whose on-time is after its off-time
        // is never inside), no number today, or switched off with Alt+N.
        m.notifyArmed = false;
        setPanelLine(m.notifyPanel, 4, " O F F ");
    }
}
}  // namespace

void notifyPass() {
    // While a notification is pending, the window waits for it to end.
    if (monitorState.notifyPending) notifyAttempt();
    else notifyWindow();
}

void abhWindowPass() {
    MonitorState& m = monitorState;
    if (!m.abhEnabled) return;
    bool inside = inWindow(today(settings.abhSchedule), m.nowMinute);
    if (inside && !m.abhActive) {
        m.abhActive = true;
        setPanelLine(m.abhPanel, 4, " O N ");
    } else if (!inside && m.abhActive) {
        m.abhActive = false;
        setPanelLine(m.abhPanel, 4, "O F F");
    }
}

void abhAnswerCall(const BurstTiming& timing) {
    waitUntilPast(timing.r1End + 1);
    SendModemLine("ATAR");
    double sent = ElapsedClock();
    // The caller hears the modem's answer tone: that is the beep.
    waitUntilPast(sent + 4);
    SendModemLine("");
}

void configAbortPass() {
    if (!settings.configAbort || today(settings.abortSchedule).offTime > monitorState.nowMinute) return;
    setForwarding(monitorState.configAbortPanel, false);
    endFromMonitoring(EXIT_ABORT_TIME, "ended at the abort time " + ClockText(today(settings.abortSchedule).offTime));
}
