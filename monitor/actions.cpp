#include "monitor/actions.h"

#include "clock/clock.h"
#include "config/dial_text.h"
#include "config/settings.h"
#include "config/startup_options.h"
#include "modem/channel.h"
#include "modem/dialling.h"
#include "monitor/call.h"
#include "monitor/calllog.h"
#include "monitor/forwarding.h"
#include "monitor/line_words.h"
#include "monitor/monitor_state.h"
#include "monitor/status_screen.h"
#include "platform/dos.h"
#include "ui/screen.h"
#include "ui/sound.h"

namespace {
const DayEntry& today(const WeeklySchedule& schedule) { return schedule.day[todayIndex()]; }

// A number the editor could not have typed counts as none, and a notify
// message it could not have typed dials no notification: the file's notes
// say which line holds it.
bool hasNumberToDial(const DayEntry& day) { return !day.number.empty() && diallableNumber(day.number); }

// Polls the elapsed clock until it is past `when`. Each read goes through
// the platform, which paces polls by the clock tick: the loop spins no core.
void waitUntilPast(double when) {
    while (ElapsedClock() <= when) {
    }
}
}  // namespace

void startActions() {
    const DayEntry& wake = today(settings.wakeUpSchedule);
    // Not today when monitoring begins at or after today's wake-up time.
    wakeUpCall.armed = settings.wakeUp != 0 && wake.onTime > monitorState.nowMinute && !wake.number.empty();
    notification = Notification{};
    notification.enabled = notification.armed = settings.notify != 0;
    answerBeepHangup = {settings.answerBeepHangup != 0, false};
}

void endFromMonitoring(int exitCode, const std::string& reason) {
    dos::screenNotice(dos::NoticeLevel::NOTICE, "korvel: " + reason + " (exit code " + std::to_string(exitCode) + ")");
    closeCallLog();
    dos::closeAllFiles();
    restoreDosScreen();
    dos::exitProgram(exitCode);
}

void automaticAbort(const Call& call) {
    const bool* armed = startupOptions.autoAbortSet;
    int c = call.cadence;
    if (c >= 1 && c <= 3 && armed[0] && armed[c])
        endFromMonitoring(250 + c, "ended by /AA: on a call of cadence " + cadenceLabel(c));
}

void switchAbort(const Call& call) {
    // An entry of n rings of cadence c stands for n x c bursts: a ring of
    // cadence 2 (SS) is two bursts.
    for (int i = 0; i < startupOptions.switchAbortCount; ++i) {
        const SwitchAbortEntry& e = startupOptions.switchAbortTable[i];
        if (e.rings * e.cadence == call.burstCount && e.cadence == call.cadence)
            endFromMonitoring(10 * e.cadence + e.rings, "ended by the ring switch on " + std::to_string(e.rings) +
                                                            " ring(s) of cadence " + cadenceLabel(call.cadence));
    }
}

void wakeUpPass() {
    const MonitorState& m = monitorState;
    const int panel = statusPanels.wakeUp;
    const DayEntry& day = today(settings.wakeUpSchedule);
    // A window ending at 0:00 is no window: it never calls. While a three-way
    // call holds the line the wake-up waits for a later pass: its digits
    // would go into that call and its end would hang the call up.
    if (!wakeUpCall.armed || !inWindow(day, m.nowMinute) || day.offTime <= 0 ||
        threeWayForwarding.state != ThreeWayState::IDLE)
        return;
    // A day without a number calls no one (the modem would dial only the
    // tones): the wake-up stays armed for a day that has one.
    if (!hasNumberToDial(day) && !startupOptions.localWakeAlarm) {
        setPanelLine(panel, 3, "No number set ");
        return;
    }
    setPanelLine(panel, 4, "in PROGRESS");
    if (startupOptions.localWakeAlarm) {
        speakerAlarmFor(30);
    } else {
        const int pulse = pulseFactor(settings.dialType);
        SendModemLine("ATE1Q0S8=2D" + DialPrefix(settings.dialType) + day.number + WAKE_UP_TONES);
        TickDelay(pulse * 8 + 15);
        // The wake-up call is not a data call: any character ends it.
        SendModemLine(quietCommand("ATE0Q1"));
        TickDelay(settings.delayAdjust + 1 + pulse * 4);
    }
    setPanelLine(panel, 4, "O N");
    if (day.offTime == day.onTime) {
        wakeUpCall.armed = false;
        setPanelLine(panel, 4, "O F F");
    }
}

bool notifyTakes(const Call& call) { return notification.armed && call.burstCount == settings.machineRings; }

void notifyTrigger(const Call& call) {
    Notification& n = notification;
    if (!notifyTakes(call)) return;
    n.pending = true;
    n.attempts = 0;
    setPanelLine(statusPanels.notify, 4, "PENDING");
    forcePeriodicPass();
}

namespace {
void notifyAttempt() {
    Notification& n = notification;
    // A line in use: tried again at the next pass, and not counted. A
    // three-way call of this program holds the line too, though the check
    // would find the modem already off hook and then hang the call up.
    if (threeWayForwarding.state != ThreeWayState::IDLE) return;
    // The day changed to one without a number while the notification was
    // pending: it would dial only the message, so it ends undialled.
    if (!hasNumberToDial(today(settings.notifySchedule)) || !diallableNotifyMessage(settings.notifyMessage)) {
        n.pending = false;
        setPanelLine(statusPanels.notify, 3, "No number set ");
        setPanelLine(statusPanels.notify, 4, "O F F");
        return;
    }
    if (!lineFreeForDialling()) return;
    n.attempts++;
    TickDelay(0.5);
    std::string command =
        "ATQD" + DialPrefix(settings.dialType) + today(settings.notifySchedule).number + settings.notifyMessage;
    double limit = 3 + 0.6 * static_cast<double>(command.size());
    SendModemLine(command);
    bool busy = CollectModemReply("BUSY", limit, true, wordsOfWaits()).find("BUSY") != std::string::npos;
    if (n.attempts < settings.minNotifyAttempts) busy = true;
    // At the maximum the notification ends, busy or not; a maximum below 1
    // (a hand-edited file) ends it after the first attempt instead of never.
    if (n.attempts >= settings.maxNotifyAttempts) busy = false;
    if (!busy) {
        n.pending = false;
        setPanelLine(statusPanels.notify, 4, "O N");
    }
    TickDelay(0.2);
    // The call may still wait for a carrier. It ends here, as the next
    // command line would end it; but the modem takes that line's first
    // character as the end of the call and drops it, so a forwarding code
    // sent next in this pass would be lost and the line left forwarded.
    SendModemLine("");
}

void notifyWindow() {
    Notification& n = notification;
    if (!settings.notify) return;
    const DayEntry& day = today(settings.notifySchedule);
    if (inWindow(day, monitorState.nowMinute) && hasNumberToDial(day) &&
        diallableNotifyMessage(settings.notifyMessage) && n.enabled) {
        n.armed = true;
        setPanelLine(statusPanels.notify, 4, "O N");
    } else {
        // Outside the window (a window whose on-time is after its off-time
        // is never inside), no number today, or switched off with Alt+N.
        n.armed = false;
        setPanelLine(statusPanels.notify, 4, "O F F");
    }
}
}  // namespace

void notifyPass() {
    // While a notification is pending, the window waits for it to end.
    if (notification.pending)
        notifyAttempt();
    else
        notifyWindow();
}

void abhWindowPass() {
    AnswerBeepHangup& a = answerBeepHangup;
    if (!a.enabled) return;
    bool inside = inWindow(today(settings.abhSchedule), monitorState.nowMinute);
    if (inside && !a.active) {
        a.active = true;
        setPanelLine(statusPanels.answerBeepHangup, 4, "O N");
    } else if (!inside && a.active) {
        a.active = false;
        setPanelLine(statusPanels.answerBeepHangup, 4, "O F F");
    }
}

namespace {
// The modem answers, the caller hears its answer tone (that is the beep),
// and an empty line hangs up.
void answerWithToneAndHangUp() {
    SendModemLine("ATAR");
    double sent = ElapsedClock();
    waitUntilPast(sent + 4);
    SendModemLine("");
}
}  // namespace

void abhAnswerCall(const Call& call) {
    waitUntilPast(call.r1End + 1);
    answerWithToneAndHangUp();
}

void screenOutCall() {
    if (dos::machineSettings().screening.action == dos::ScreeningAction::ANSWER_TONE) {
        answerWithToneAndHangUp();
        return;
    }
    // Off hook takes the ringing call; a second later on hook drops it.
    SendModemLine("ATH1");
    double sent = ElapsedClock();
    waitUntilPast(sent + 1);
    SendModemLine("ATH0");
}

void configAbortPass() {
    if (!settings.configAbort || today(settings.abortSchedule).offTime > monitorState.nowMinute) return;
    setForwarding(statusPanels.configAbort, false);
    endFromMonitoring(EXIT_ABORT_TIME, "ended at the abort time " + ClockText(today(settings.abortSchedule).offTime));
}
