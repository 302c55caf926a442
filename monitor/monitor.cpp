#include "monitor/monitor.h"

#include "clock/clock.h"
#include "config/settings.h"
#include "config/startup_options.h"
#include "modem/channel.h"
#include "monitor/actions.h"
#include "monitor/cadence.h"
#include "monitor/call_command.h"
#include "monitor/call_screening.h"
#include "monitor/caller_known.h"
#include "monitor/calllog.h"
#include "monitor/forwarding.h"
#include "monitor/line_words.h"
#include "monitor/service_status.h"
#include "monitor/status_screen.h"
#include "platform/dos.h"
#include "screening/list_edit.h"
#include "ui/buttons.h"
#include "ui/screen.h"
#include "ui/sound.h"

namespace {

constexpr const char* MONITOR_INIT = "ATX4S0=0E0Q1";
constexpr double PERIODIC_INTERVAL = 59.0;

int normalAttribute() { return colourAttr(settings.foregroundColor, settings.backgroundColor); }

void showPressed(int panel) {
    if (panel > 0) pressDown(panel, false);
}

// A click: the command of the panel under the pointer, after flashing it.
int clickCommand() {
    int row, col, buttons;
    pointerPosition(row, col, buttons);
    hidePointer();
    int code = 0;
    if (dos::cell(row, col).attr != normalAttribute()) {
        int panel = panelAt(row, col);
        if (panel > 0 && buttonTable.entry[panel].hotKey != 255) {
            const Button& b = buttonTable.entry[panel];
            static const std::pair<char, int> hotKeys[] = {{'A', CMD_ABORT}, {'H', CMD_ABH},    {'F', CMD_FORWARD},
                                                           {'W', CMD_WAKE},  {'N', CMD_NOTIFY}, {'P', CMD_PRIVATE}};
            for (auto [letter, command] : hotKeys)
                if (b.hotKey == letter) code = command;
            if (code) {
                RectBuffer saved;
                saveRect(b.topRow, b.leftCol, b.height, b.width, saved);
                recolourRect(b.topRow, b.leftCol, b.height, b.width, colourAttr(8, settings.backgroundColor));
                TickDelay(0.25);
                restoreRect(b.topRow, b.leftCol, b.height, b.width, saved);
            }
        }
        if (row == 3) code = CMD_QUIT;
    }
    showPointer();
    return code;
}

// The passes run in this order, each at most once. A notification's call
// ends before the passes after it dial: a forwarding code sent while the
// modem still holds that call would be lost, and the line left forwarded.
void periodicPass() {
    MonitorState& m = monitorState;
    if (mousePresent) {
        hidePointer();
        m.pointerShown = false;
    }
    int previousMinute = m.nowMinute;
    m.nowMinute = NowMinute();
    drawClock();
    wakeUpPass();
    privateForwardingEndPass();
    notifyPass();
    abhWindowPass();
    if (m.quitRequested)
        cancelForwardingOnLeaving();
    else
        scheduledForwardingPass();
    privateForwardingWindowPass();
    configAbortPass();
    // Midnight: the pass in the minute 0:00, or else the first pass of a new
    // day, when a dialling sequence or a call kept every pass out of that
    // minute; otherwise the whole day would run on the previous day's entries.
    if (m.nowMinute == 0 || (m.nowMinute < previousMinute && TodayDayNumber() != todayIndex())) {
        threeWayForwarding.enabled = startupOptions.threeWayMode;
        scheduledForwarding.enabled = settings.forwarding != 0;
        answerBeepHangup.enabled = settings.answerBeepHangup != 0;
        privateForwarding.enabled = settings.privateForwarding != 0;
        notification.enabled = settings.notify != 0;
        takeTodayFromDate();
        if (!settings.wakeUpSchedule.day[todayIndex()].number.empty()) wakeUpCall.armed = settings.wakeUp != 0;
    }
    TickDelay(0.2);
    SendModemLine(quietCommand(MONITOR_INIT));
    m.nextPeriodic = ElapsedClock() + PERIODIC_INTERVAL;
}

// Monitoring goes on (the modem may only be quiet), but a modem that never
// answered would hear no ring and dial nothing: the screen's free last row,
// the error output and the service's status say so.
void warnSilentModem() {
    std::string text = "The modem on COM" + std::to_string(settings.comPort) +
                       " never answered OK: check it with korvel --ports --probe";
    centreText(25, 1, 80, text, normalAttribute());
    dos::noteAtEnd(dos::NoticeLevel::WARNING, "korvel: " + text);
}

// Caller ID with no call log (the defaults, with no configuration file)
// would tell each caller to nobody: said once, with how to turn the log on.
void noteCallersNotLogged() {
    if (!dos::machineSettings().line.callerId || settings.logAllCalls || settings.logMachineCalls) return;
    dos::noteAtEnd(dos::NoticeLevel::NOTICE,
                   "korvel: caller ID is on but the call log is off: no caller is kept in a log; Configure's"
                   " (4) Log All Calls turns it on (LOG ALL CALLS=-1 in " +
                       startupOptions.configFileName + ")");
}

void enterMonitoring() {
    MonitorState& m = monitorState;
    m = MonitorState{};
    // A command from outside acts on the monitoring it was given to: one
    // that came before monitoring began is not carried out now.
    while (dos::commandWaiting()) dos::readCommand();
    buttonTable.count = 0;
    if (startupOptions.threeWayMode) settings.forwarding = settings.privateForwarding = NO;
    m.nowMinute = NowMinute();
    takeTodayFromDate();
    OpenModemPort(settings.comPort);
    // What the reset and the flush read may hold a ring or caller ID already.
    m.modemSilent = !ResetModem(wordsOfWaits());
    SendModemLine(quietCommand(MONITOR_INIT));
    m.maxPause = computeMaxPause();
    if (settings.logAllCalls || settings.logMachineCalls) prepareCallLog();
    noteCallersNotLogged();
    FlushModemInput(wordsOfWaits());
    startActions();
    startForwarding();
    buildPanels();
    if (m.modemSilent) warnSilentModem();
    startScreening();
    dos::serviceReady();
    tellLineState(true);
    // Due at once: the first pass does the periodic work, even within the
    // clock tick in which monitoring started.
    forcePeriodicPass();
    if (mousePresent) {
        showPointer();
        m.pointerShown = true;
    }
}

// A ring indicator that stays on is no ring: said once, on the screen's
// free last row, on the error output where no screen shows, and in the
// service's status; no ring is timed until it has gone off (monitorPass).
void ringIndicatorStaysOn() {
    monitorState.ringStuck = true;
    std::string text = "The ring indicator of COM" + std::to_string(settings.comPort) +
                       " stays on: no call is timed until it goes off";
    centreText(25, 1, 80, text, normalAttribute());
    dos::screenNotice(dos::NoticeLevel::WARNING, "korvel: " + text);
}

// The ring indicator is off again: calls are timed again.
void ringIndicatorOffAgain() {
    monitorState.ringStuck = false;
    centreText(25, 1, 80, std::string(80, ' '), normalAttribute());
    if (monitorState.modemSilent) warnSilentModem();
    dos::screenNotice(dos::NoticeLevel::NOTICE, "korvel: the ring indicator of COM" + std::to_string(settings.comPort) +
                                                    " is off again: calls are timed again");
}

// A call, from its first burst to everything that acts on it, in order.
void takeCall(bool fromWords) {
    dos::reportRinging(true);
    Call call = measureCall(fromWords);
    // Its bursts are over: whatever acts on it now, the line rings no more.
    dos::reportRinging(false);
    if (call.ringStuck) ringIndicatorStaysOn();
    // A first burst that stayed on was no ring: no call rang.
    if (call.burstCount == 0) return;
    // The caller ID that came before its first ring, between its rings or
    // soon after the last, when caller ID is on: the call has held what
    // came while it rang; one that comes only after it is known now.
    // A call whose line screening took ended there, with no pause after it.
    call.caller = callerForCall(call.t0, !call.fromWords && !call.threeWay && !call.ringStuck && !call.timingEnds());
    followCaller(call, true);
    // A call that three-way forwarding took is not handled further.
    if (call.threeWay) return;
    // A blocked call ends the program by no abort and starts no forwarding
    // and no notification: it is logged, counted and reported only.
    const bool blocked = callBlocked(call);
    // After the last burst: the switch abort may end the program here.
    if (!blocked) {
        switchAbort(call);
        privateForwardingTrigger(call);
    }
    noteScreenedCall(call);
    // The day's count of blocked calls is told before the call, so that no
    // state the machine passes on has the call without its count.
    if (blocked) tellLineState(true);
    // The call command hears of every call, logged or not; it never holds
    // up monitoring.
    std::string heardAt = announceCall(call);
    logCall(call);
    // Every call, with caller ID or without: the screen shows the line at work.
    showLastCall(call, heardAt);
    if (!blocked) notifyTrigger(call);
}

void monitorPass() {
    MonitorState& m = monitorState;
    const dos::LineSettings& line = dos::machineSettings().line;
    const bool wordsWanted = line.wordsWanted();
    // Only a call, a command, a step of a three-way call or the periodic
    // pass changes what the service's status says: an idle pass skips it.
    bool acted = threeWayForwarding.state != ThreeWayState::IDLE;
    // With the modem's words wanted they are read every pass, and caller ID
    // that no call took in time is logged on its own.
    const bool ring = line.ringSource != dos::RingSource::WORDS && RingIndicator();
    if (ring && !m.ringStuck) {
        takeCall(false);
        acted = true;
    } else if (wordsWanted && ringWordStartsACall()) {
        takeCall(true);
        acted = true;
    }
    if (m.ringStuck && !ring) {
        ringIndicatorOffAgain();
        acted = true;
    }
    if (wordsWanted) strayCallerPass();
    if (mousePresent && !m.pointerShown && pointerMoved()) {
        showPointer();
        m.pointerShown = true;
    }
    if (dos::keyWaiting()) {
        monitorCommand(dos::readKey());
        acted = true;
    } else if (mousePresent && buttonPressedSince(0)) {
        monitorCommand(clickCommand());
        acted = true;
    } else if (dos::commandWaiting()) {
        commandFromOutside(dos::readCommand());
        acted = true;
    }
    threeWayAdvance();
    if (ElapsedClock() > m.nextPeriodic) {
        periodicPass();
        acted = true;
    }
    if (mousePresent) {
        showPointer();
        m.pointerShown = true;
    }
    if (acted) reportMonitorStatus();
    dos::serviceAlive();
    tellLineState(true);
    // An idle line has nothing to look at until the ring indicator comes on
    // or the modem speaks (when its words are read), a key or the mouse
    // comes, or the periodic pass is due: the passes in between may be
    // slept through where the device can tell of those. Not while a
    // three-way call steps on, or caller ID waits for its call, by the clock.
    const LineWords& w = lineWords;
    unsigned watch = 0;
    if (line.ringSource != dos::RingSource::WORDS) watch |= dos::QUIET_FOR_RING;
    if (wordsWanted) watch |= dos::QUIET_FOR_BYTES;
    bool quiet =
        !m.quitRequested && threeWayForwarding.state == ThreeWayState::IDLE && !w.caller.any && w.rings.empty();
    if (quiet)
        QuietModemDelay(0.09, m.nextPeriodic, watch);
    else
        TickDelay(0.09);
}

}  // namespace

void leaveMonitoring() {
    tellLineState(false);
    // A command that came as monitoring ended is not kept for the next time.
    while (dos::commandWaiting())
        dos::screenNotice(dos::NoticeLevel::NOTICE,
                          "korvel: " + dos::readCommand().from + ": a command was refused: monitoring has ended");
    closeCallLog();
    dos::closeAllFiles();
    if (mousePresent && monitorState.pointerShown) hidePointer();
}

namespace {
// Screening's decision ended the timing: the line is taken now, for a
// blocked caller or for answer-beep-hangup, which waited for the decision.
Call takeLineForDecision(Call& call) {
    if (call.screenedOut) {
        screenOutCall();
    } else {
        abhAnswerCall(call);
        call.answered = true;
    }
    call.cadence = classifyCall(call);
    return call;
}

// After the first burst, while answer-beep-hangup is active: it answers
// now, or (with an allow list to let callers through) once screening has
// decided, which may have been done already.
void abhAfterFirstBurst(Call& call) {
    if (abhAwaitsScreening()) {
        if (!call.screened) {
            call.abhAwaitsScreening = true;
            return;
        }
        // Decided at the first ring: a caller on the allow list rings through.
        if (call.screening.verdict == ScreeningVerdict::ALLOWED) return;
    }
    abhAnswerCall(call);
    call.answered = true;
}
}  // namespace

Call measureCall(bool fromWords) {
    Call call = timeFirstBurst(fromWords);
    if (call.ringStuck) return call;
    // Call screening may have taken the line at the first ring already.
    if (call.timingEnds()) return takeLineForDecision(call);
    // After the first burst: answer-beep-hangup takes the call while it is active.
    if (answerBeepHangup.active) abhAfterFirstBurst(call);
    bool second = timeSecondBurst(call);
    // Screening's decision, up to the second burst, may take the line.
    if (call.timingEnds()) return takeLineForDecision(call);
    // Classified once, by the rule that fits how the call was heard.
    call.cadence = classifyCall(call);
    if (!second) return call;
    // After the second burst: three-way forwarding may take the call; if
    // not, the automatic abort may end the program.
    if (threeWayTrigger(call)) {
        call.threeWay = true;
        return call;
    }
    automaticAbort(call);
    countFurtherBursts(call);
    if (call.screenedOut) screenOutCall();
    return call;
}

void monitorCommand(int code) {
    const StatusPanels& p = statusPanels;
    switch (code) {
    case CMD_ABORT:
        if (p.abort > 0) pressButton(p.abort, false);
        startupOptions.switchAbortCount = 0;
        setPanelLine(p.abort, 4, "Ring - OFF");
        break;
    case CMD_ABH:
        showPressed(p.answerBeepHangup);
        answerBeepHangup = {false, false};
        setPanelLine(p.answerBeepHangup, 4, "O F F");
        break;
    case CMD_FORWARD:
        showPressed(p.forwarding);
        // Forwarding a command switched on ends with the schedule's.
        scheduledForwarding.enabled = scheduledForwarding.byCommand = false;
        forcePeriodicPass();
        break;
    case CMD_WAKE:
        wakeUpCall.armed = false;
        showPressed(p.wakeUp);
        setPanelLine(p.wakeUp, 4, "O F F");
        break;
    case CMD_NOTIFY:
        showPressed(p.notify);
        notification.enabled = false;
        forcePeriodicPass();
        break;
    case CMD_PRIVATE:
        showPressed(p.privateForwarding);
        forcePeriodicPass();
        privateForwarding.enabled = threeWayForwarding.enabled = false;
        threeWayHangUp();
        break;
    case CMD_BLOCK: blockCommand("", KEYBOARD_BLOCK_REASON); break;
    case CMD_QUIT:
    case CMD_QUIT_M:
        // The forced pass is the last: it ends Private Forwarding and cancels
        // scheduled forwarding before monitoring is left.
        monitorState.quitRequested = true;
        forcePeriodicPass();
        break;
    default: break;  // every other key is read and ignored
    }
}

void commandFromOutside(const dos::Command& command) {
    // A number to block comes with the block command, and forwarding's
    // switch, which no key has, with the state wanted; every other command
    // is its key's.
    if (command.code == CMD_BLOCK)
        blockCommand(command.argument, "blocked over " + command.from);
    else if (command.code == dos::COMMAND_FORWARDING)
        forwardingCommand(command.argument);
    else
        monitorCommand(command.code);
}

LostPort runMonitoring() {
    return runHoldingChannel([] {
        enterMonitoring();
        do {
            monitorPass();
        } while (!monitorState.quitRequested);
    });
}
