#include "monitor/monitor.h"

#include "clock/clock.h"
#include "config/settings.h"
#include "config/startup_options.h"
#include "modem/channel.h"
#include "monitor/actions.h"
#include "monitor/cadence.h"
#include "monitor/calllog.h"
#include "monitor/forwarding.h"
#include "monitor/line_words.h"
#include "monitor/service_status.h"
#include "monitor/status_screen.h"
#include "platform/dos.h"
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
            static const std::pair<char, int> hotKeys[] = {{'A', CMD_ABORT},  {'H', CMD_ABH},    {'F', CMD_FORWARD},
                                                           {'W', CMD_WAKE},   {'N', CMD_NOTIFY}, {'P', CMD_PRIVATE}};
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
    scheduledForwardingPass();
    privateForwardingWindowPass();
    configAbortPass();
    // Midnight: the pass in the minute 0:00, or else the first pass of a new
    // day, when a dialling sequence or a call kept every pass out of that
    // minute; otherwise the whole day would run on the previous day's entries.
    if (m.nowMinute == 0 || (m.nowMinute < previousMinute && TodayDayNumber() != todayIndex())) {
        m.threeWayEnabled = startupOptions.threeWayMode;
        m.fwdEnabled = settings.forwarding != 0;
        m.abhEnabled = settings.answerBeepHangup != 0;
        m.pvtEnabled = settings.privateForwarding != 0;
        m.notifyEnabled = settings.notify != 0;
        takeTodayFromDate();
        if (!settings.wakeUpSchedule.day[todayIndex()].number.empty()) m.wakeArmed = settings.wakeUp != 0;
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

void enterMonitoring() {
    MonitorState& m = monitorState;
    m = MonitorState{};
    buttonTable.count = 0;
    if (startupOptions.threeWayMode) settings.forwarding = settings.privateForwarding = NO;
    m.nowMinute = NowMinute();
    takeTodayFromDate();
    OpenModemPort(settings.comPort);
    m.modemSilent = !ResetModem();
    SendModemLine(quietCommand(MONITOR_INIT));
    m.maxPause = computeMaxPause();
    if (settings.logAllCalls || settings.logMachineCalls) prepareCallLog();
    FlushModemInput();
    buildPanels();
    if (m.modemSilent) warnSilentModem();
    dos::serviceReady();
    // Due at once: the first pass does the periodic work, even within the
    // clock tick in which monitoring started.
    forcePeriodicPass();
    if (mousePresent) {
        showPointer();
        m.pointerShown = true;
    }
}

// Everything that acts on a call once it has been timed, in order.
void takeCall(const BurstTiming& timing, const CallResult& call) {
    if (call.threeWay || timing.burstCount == 0) return;
    int cadence = switchAbort(timing, call.cadence);
    privateForwardingTrigger(timing.burstCount, cadence);
    logCall(timing.burstCount, cadence, call.caller);
    notifyTrigger(timing.burstCount);
}

// A call heard by the ring indicator. The words that came while it rang
// (the modem's RING, caller ID between the rings) are read after it.
void takeRiCall() {
    BurstTiming timing;
    CallResult call = measureCall(timing);
    if (modemWordsWanted()) {
        hearWords();
        dropRingWords();
        // The timing ended a pause after the last burst; caller ID may come
        // up to ringing-ends-after seconds after that burst.
        awaitLateCaller(ElapsedClock() - monitorState.maxPause - 0.5 - settings.delayAdjust);
        dropRingWords();
        call.caller = takeCallerFor(timing.t0);
    }
    takeCall(timing, call);
}

// The modem's words, while no call rings: caller ID is kept for the call
// it comes before, and a ring word starts a call where calls are heard by
// words. With the ring indicator as the source, or "auto" while RI is on
// (it times the call at the next pass), ring words are the indicator's.
void listenToWords() {
    hearWords();
    auto& rings = lineWords.rings;
    while (!rings.empty() && rings.front().kind != ModemEvent::RING) rings.erase(rings.begin());
    if (!rings.empty() && ringsFromWords() && (ringsFromWordsOnly() || !RingIndicator(settings.comPort))) {
        if (!ringsFromWordsOnly() && !lineWords.wordsTookACall) {
            // Said once: the user learns that this device's RI is of no use.
            lineWords.wordsTookACall = true;
            dos::noteAtEnd(dos::NoticeLevel::NOTICE,
                           "korvel: the ring indicator of COM" + std::to_string(settings.comPort) +
                               " stayed off while the modem said RING: the call was taken from the modem's words"
                               " (ring-source = \"words\" would not look at RI at all)");
        }
        BurstTiming timing;
        CallResult call = measureWordsCall(timing);
        call.caller = takeCallerFor(timing.t0);
        takeCall(timing, call);
    }
    dropRingWords();
    strayCallerPass();
}

void monitorPass() {
    MonitorState& m = monitorState;
    if (!ringsFromWordsOnly() && RingIndicator(settings.comPort)) takeRiCall();
    else if (modemWordsWanted()) listenToWords();
    if (mousePresent && !m.pointerShown && pointerMoved()) {
        showPointer();
        m.pointerShown = true;
    }
    if (dos::keyWaiting()) monitorCommand(dos::readKey());
    else if (mousePresent && buttonPressedSince(0)) monitorCommand(clickCommand());
    threeWayAdvance();
    if (ElapsedClock() > m.nextPeriodic) periodicPass();
    if (mousePresent) {
        showPointer();
        m.pointerShown = true;
    }
    reportMonitorStatus();
    dos::serviceAlive();
    TickDelay(0.09);
}

}  // namespace

void leaveMonitoring() {
    closeCallLog();
    dos::closeAllFiles();
    if (mousePresent && monitorState.pointerShown) hidePointer();
}

void forcePeriodicPass() { monitorState.nextPeriodic = ElapsedClock() - 1; }

void monitorCommand(int code) {
    MonitorState& m = monitorState;
    switch (code) {
    case CMD_ABORT:
        if (m.abortPanel > 0) pressButton(m.abortPanel, false);
        startupOptions.switchAbortTable[0].rings = 0;
        setPanelLine(m.abortPanel, 4, "Ring - OFF");
        break;
    case CMD_ABH:
        showPressed(m.abhPanel);
        m.abhActive = m.abhEnabled = false;
        setPanelLine(m.abhPanel, 4, "O F F");
        break;
    case CMD_FORWARD:
        showPressed(m.fwdPanel);
        m.fwdEnabled = false;
        forcePeriodicPass();
        break;
    case CMD_WAKE:
        m.wakeArmed = false;
        showPressed(m.wakePanel);
        setPanelLine(m.wakePanel, 4, "O F F");
        break;
    case CMD_NOTIFY:
        showPressed(m.notifyPanel);
        m.notifyEnabled = false;
        forcePeriodicPass();
        break;
    case CMD_PRIVATE:
        showPressed(m.pvtPanel);
        forcePeriodicPass();
        m.pvtEnabled = m.threeWayEnabled = false;
        if (m.threeWayState > 0) {
            m.threeWayState = 0;
            SendModemLine("ATH;");
            TickDelay(4);
        }
        break;
    case CMD_QUIT:
    case CMD_QUIT_M:
        // Already past, even within this clock tick: the forced pass ends
        // Private Forwarding before monitoring is left.
        m.pvtDeadline = ElapsedClock() - 1;
        m.quitRequested = true;
        m.fwdEnabled = false;
        m.fwdOn = true;
        forcePeriodicPass();
        break;
    default:
        break;  // every other key is read and ignored
    }
}

LostPort runMonitoring() {
    return runHoldingChannel([] {
        enterMonitoring();
        do {
            monitorPass();
        } while (!monitorState.quitRequested);
    });
}
