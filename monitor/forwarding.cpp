#include "monitor/forwarding.h"

#include "clock/clock.h"
#include "config/dial_text.h"
#include "config/settings.h"
#include "config/startup_options.h"
#include "modem/channel.h"
#include "modem/dialling.h"
#include "monitor/call.h"
#include "monitor/command_result.h"
#include "monitor/line_words.h"
#include "monitor/monitor_state.h"
#include "monitor/status_screen.h"
#include "platform/dos.h"

namespace {
constexpr double PRIVATE_FORWARDING_SECONDS = 300;
constexpr double THREE_WAY_STEP_WAIT = 4;  // each warning and the hang-up

const DayEntry& todaysForwarding() { return settings.forwardSchedule.day[todayIndex()]; }

std::string forwardingLeftOnLine() {
    if (!exchangeForwarding.on) return "";
    const std::string& number = exchangeForwarding.number;
    return "Call forwarding was left on" + (number.empty() ? "" : " " + number) + "\n";
}

// What the exchange was last asked for; the line for a signal's way out is
// prepared with it, since a signal handler cannot build it.
void recordExchangeForwarding(const ExchangeForwarding& state) {
    exchangeForwarding = state;
    dos::setSignalExitNote(forwardingLeftOnLine());
}

// Forwarding to no number is refused by the exchange, yet takes the line for
// half a minute; a day with a window and no number (left at its default,
// 0:00 to 0:00) dials nothing, and the panel says why.
// A number the editor could not have typed counts as none (the file's
// notes say which line holds it).
bool todayHasNumber(int panel) {
    const std::string& number = todaysForwarding().number;
    if (!number.empty() && diallableNumber(number)) return true;
    setPanelLine(panel, 3, "No number set ");
    return false;
}

void endPrivateForwarding() {
    setForwarding(statusPanels.privateForwarding, false);
    privateForwarding.state = PrivateState::IDLE;
    setPanelLine(statusPanels.privateForwarding, 4, "O N");
}

// One warning step of a three-way call: from `from`, once fewer than
// `below` seconds remain (or the deadline has passed, for the last step).
struct ThreeWayStep {
    ThreeWayState from;
    double below;  // a negative value: the deadline itself must have passed
    const char* command;
    const char* text;
    ThreeWayState to;
};
constexpr ThreeWayStep THREE_WAY_STEPS[] = {
    {ThreeWayState::SET_UP, 61, "ATX3DT9;", "ACTIVE (60)", ThreeWayState::WARNED_60},
    {ThreeWayState::WARNED_60, 31, "ATX3DT95;", "ACTIVE (30)", ThreeWayState::WARNED_30},
    {ThreeWayState::WARNED_30, 16, "ATX3DT951;", "ACTIVE (15)", ThreeWayState::WARNED_15},
    {ThreeWayState::WARNED_15, -1, "ATH;", "O N", ThreeWayState::IDLE},
};
}  // namespace

void startForwarding() {
    scheduledForwarding = {settings.forwarding != 0, false};
    privateForwarding = PrivateForwarding{};
    privateForwarding.enabled = settings.privateForwarding != 0;
    threeWayForwarding = ThreeWayForwarding{};
    threeWayForwarding.enabled = startupOptions.threeWayMode;
}

void setForwarding(int panel, bool on) {
    const double da = settings.delayAdjust;
    const int pulse = pulseFactor(settings.dialType);
    FlushModemInput(wordsOfWaits());
    TickDelay(da + 0.5);
    SendModemLine(pulse ? "ATDP1173" : "ATDT73#");
    TickDelay(da + 0.5);
    setPanelLine(panel, 3, "Cancelling any");
    setPanelLine(panel, 4, "existing...");
    TickDelay(da + 4.5 + pulse * 2);
    SendModemLine("");  // the modem gives up the dial and goes on hook: the exchange reads the code
    recordExchangeForwarding(ExchangeForwarding{});
    TickDelay(da + 0.25);
    setPanelLine(panel, 3, "");
    setPanelLine(panel, 4, "O F F");
    if (!on) return;

    const std::string number = todaysForwarding().number;
    for (int step = 1; step <= 2; ++step) {
        // Counted as on from the first set code: an exit in between errs on
        // the side of saying the line may be forwarded.
        recordExchangeForwarding({true, number});
        SendModemLine((pulse ? "ATDP72,," : "ATDT72#") + number);
        setPanelLine(panel, 3, "Step " + std::to_string(step) + " Setting to");
        setPanelLine(panel, 4, number);
        TickDelay(da + 10 + pulse * 1.95 * static_cast<double>(number.size()));
        SendModemLine("");
        if (step == 1) TickDelay(4);
    }
    setPanelLine(panel, 3, "");
    // Once forwarding is set, "O N" stands one column left of the centre.
    setPanelLine(panel, 4, "O N ");
    FlushModemInput(wordsOfWaits());
}

void scheduledForwardingPass() {
    ScheduledForwarding& f = scheduledForwarding;
    // Forwarding a command switched on is the command's until it is handed back.
    if (f.byCommand) return;
    bool inside = inWindow(todaysForwarding(), monitorState.nowMinute);
    if (f.enabled && inside && !f.on) {
        if (!todayHasNumber(statusPanels.forwarding)) return;
        setForwarding(statusPanels.forwarding, true);
        f.on = true;
    } else if (f.on && (!inside || !f.enabled)) {
        setForwarding(statusPanels.forwarding, false);
        f.on = false;
    }
}

void forwardingCommand(const std::string& onOrOff) {
    ScheduledForwarding& f = scheduledForwarding;
    const int panel = statusPanels.forwarding;
    if (onOrOff == "OFF") {
        if (!f.byCommand) {
            showCommandResult("Forwarding was not on by command: nothing to switch off");
            return;
        }
        // The schedule has its say again at once: off, unless its window
        // would have forwarding on now.
        f.byCommand = false;
        setPanelLine(panel, 3, "");
        showCommandResult("Forwarding handed back to the schedule");
        forcePeriodicPass();
        return;
    }
    if (f.byCommand) {
        showCommandResult("Forwarding is on by command already");
        return;
    }
    if (!todayHasNumber(panel)) {
        const std::string said = "Forwarding not switched on: today has no forwarding number";
        dos::screenNotice(dos::NoticeLevel::NOTICE, "korvel: " + said);
        showCommandResult(said);
        return;
    }
    // Private Forwarding or a three-way call holds the line's forwarding
    // for a while: the command does not take it from under them.
    if (privateForwarding.state != PrivateState::IDLE || threeWayForwarding.state != ThreeWayState::IDLE) {
        const std::string said = "Forwarding not switched on: Private Forwarding holds it now";
        dos::screenNotice(dos::NoticeLevel::NOTICE, "korvel: " + said);
        showCommandResult(said);
        return;
    }
    // The command's from its first code, which the state then tells.
    f.byCommand = true;
    if (!f.on) setForwarding(panel, true);
    f.on = true;
    setPanelLine(panel, 3, "by command");
    setPanelLine(panel, 4, "O N ");
    showCommandResult("Forwarding on by command to " + exchangeForwarding.number);
}

void cancelForwardingOnLeaving() {
    if (!settings.forwarding && !scheduledForwarding.on) return;
    setForwarding(statusPanels.forwarding, false);
    scheduledForwarding.on = scheduledForwarding.byCommand = false;
}

bool qualifiesForPrivateForwarding(int burstCount, int cadence) { return burstCount >= 1 && cadence == burstCount; }

void privateForwardingTrigger(const Call& call) {
    PrivateForwarding& p = privateForwarding;
    // The line is forwarded by command already, and stays so after the call.
    if (scheduledForwarding.byCommand) return;
    if (p.state == PrivateState::ON) {
        p.state = PrivateState::CALL_WHILE_ON;
        return;
    }
    if (!qualifiesForPrivateForwarding(call.burstCount, call.cadence) || p.state != PrivateState::IDLE || !p.windowOpen)
        return;
    if (!todayHasNumber(statusPanels.privateForwarding)) return;
    setForwarding(statusPanels.privateForwarding, true);
    setPanelLine(statusPanels.privateForwarding, 4, "A C T I V E");
    p.state = PrivateState::ON;
    p.deadline = ElapsedClock() + PRIVATE_FORWARDING_SECONDS;
}

void privateForwardingEndPass() {
    const PrivateForwarding& p = privateForwarding;
    // Leaving monitoring ends a Private Forwarding period at once.
    bool timeUp = ElapsedClock() > p.deadline || monitorState.quitRequested;
    if ((p.windowOpen && p.state == PrivateState::ON && timeUp) ||
        (p.state == PrivateState::CALL_WHILE_ON && lineFreeForDialling()))
        endPrivateForwarding();
}

void privateForwardingWindowPass() {
    PrivateForwarding& p = privateForwarding;
    const int panel = statusPanels.privateForwarding;
    bool configured = settings.privateForwarding != 0;
    bool inside = inWindow(todaysForwarding(), monitorState.nowMinute);
    // Disabled: Alt+P switched off both Private Forwarding and the three-way
    // mode (or Private Forwarding is not configured and no three-way mode is armed).
    bool disabled = !p.enabled && !threeWayForwarding.enabled;
    if ((configured && p.windowOpen && !inside) || disabled) {
        p.windowOpen = false;
        // After a call rang while it was on, forwarding is on as well: it is
        // cancelled too, never left on behind an "O F F".
        if (p.state != PrivateState::IDLE) setForwarding(panel, false);
        setPanelLine(panel, 4, "O F F");
        p.state = PrivateState::IDLE;
    } else if (configured && inside && !p.windowOpen) {
        p.windowOpen = true;
        setPanelLine(panel, 4, "O N");
    }
    if (threeWayForwarding.enabled && threeWayForwarding.state == ThreeWayState::IDLE) setPanelLine(panel, 4, "O N");
}

bool threeWayTrigger(const Call& call) {
    ThreeWayForwarding& t = threeWayForwarding;
    if (!t.enabled || call.cadence != settings.ringCadence) return false;
    if (!todayHasNumber(statusPanels.privateForwarding)) return false;  // the call is handled as any other
    t.state = ThreeWayState::SET_UP;
    setPanelLine(statusPanels.privateForwarding, 4, "A C T I V E");
    std::string command = "ATX3D" + DialPrefix(settings.dialType) + "@!," + todaysForwarding().number + ",!;";
    SendModemLine(command);
    double length = static_cast<double>(command.size());
    TickDelay(1.5 * length + pulseFactor(settings.dialType) * length);
    t.deadline = ElapsedClock() + 60.0 * startupOptions.threeWayMinutes;
    // A one-minute call has no 60-second warning.
    if (startupOptions.threeWayMinutes == 1) t.state = ThreeWayState::WARNED_60;
    return true;
}

void threeWayAdvance() {
    ThreeWayForwarding& t = threeWayForwarding;
    if (t.state == ThreeWayState::IDLE) return;
    double now = ElapsedClock();
    double remaining = t.deadline - now;
    for (const ThreeWayStep& step : THREE_WAY_STEPS) {
        if (t.state != step.from) continue;
        bool due = step.below < 0 ? now > t.deadline : remaining < step.below;
        if (!due) return;
        t.state = step.to;
        SendModemLine(step.command);
        setPanelLine(statusPanels.privateForwarding, 4, step.text);
        TickDelay(THREE_WAY_STEP_WAIT);
        return;
    }
}

void threeWayHangUp() {
    if (threeWayForwarding.state == ThreeWayState::IDLE) return;
    threeWayForwarding.state = ThreeWayState::IDLE;
    SendModemLine("ATH;");
    TickDelay(THREE_WAY_STEP_WAIT);
}

void warnIfForwardingLeftOn() {
    if (!exchangeForwarding.on) return;
    // The line goes below the shell screen, never into the program's own,
    // and to the journal with its level where that is the error output.
    dos::endDisplay();
    std::string line = forwardingLeftOnLine();
    line.pop_back();  // its line end, which a signal's way out needs
    dos::noteAtEnd(dos::NoticeLevel::WARNING, line);
}
