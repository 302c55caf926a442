#include "monitor/forwarding.h"

#include "clock/clock.h"
#include "config/settings.h"
#include "config/startup_options.h"
#include "modem/channel.h"
#include "modem/dialling.h"
#include "monitor/line_words.h"
#include "monitor/monitor.h"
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
// 0:00 to 0:00) dials nothing, and the panel says why. Panel line 3 is as
// wide as the "Cancelling any" written over it later.
bool todayHasNumber(int panel) {
    if (!todaysForwarding().number.empty()) return true;
    setPanelLine(panel, 3, "No number set ");
    return false;
}

void endPrivateForwarding() {
    MonitorState& m = monitorState;
    setForwarding(m.pvtPanel, false);
    m.pvtState = 0;
    setPanelLine(m.pvtPanel, 4, " O N ");
}

// One warning step of a three-way call: from `state`, once fewer than
// `below` seconds remain (or the deadline has passed, for the last step).
struct ThreeWayStep {
    int state;
    double below;  // a negative value: the deadline itself must have passed
    const char* command;
    const char* text;
};
constexpr ThreeWayStep THREE_WAY_STEPS[] = {
    {1, 61, "ATX3DT9;", "ACTIVE (60)"},
    {2, 31, "ATX3DT95;", "ACTIVE (30)"},
    {3, 16, "ATX3DT951;", "ACTIVE (15)"},
    {4, -1, "ATH;", "    O N    "},
};
}  // namespace

void setForwarding(int panel, bool on) {
    const double da = settings.delayAdjust;
    const int pulse = pulseFactor(settings.dialType);
    FlushModemInput();
    TickDelay(da + 0.5);
    SendModemLine(pulse ? "ATDP1173" : "ATDT73#");
    TickDelay(da + 0.5);
    setPanelLine(panel, 3, "Cancelling any");
    setPanelLine(panel, 4, "existing...");
    TickDelay(da + 4.5 + pulse * 2);
    SendModemLine("");  // the modem gives up the dial and goes on hook: the exchange reads the code
    recordExchangeForwarding(ExchangeForwarding{});
    TickDelay(da + 0.25);
    setPanelLine(panel, 3, std::string(14, ' '));
    setPanelLine(panel, 4, "   O F F   ");
    if (!on) return;

    const std::string number = todaysForwarding().number;
    for (int step = 1; step <= 2; ++step) {
        // Counted as on from the first set code: an exit in between errs on
        // the side of saying the line may be forwarded.
        recordExchangeForwarding({true, number});
        SendModemLine((pulse ? "ATDP72,," : "ATDT72#") + number);
        setPanelLine(panel, 3, "Step " + std::to_string(step) + " Setting to");
        setPanelLine(panel, 4, "  " + number + "  ");
        TickDelay(da + 10 + pulse * 1.95 * static_cast<double>(number.size()));
        SendModemLine("");
        if (step == 1) TickDelay(4);
    }
    setPanelLine(panel, 3, std::string(17, ' '));
    setPanelLine(panel, 4, "     O N      ");
    FlushModemInput();
}

void scheduledForwardingPass() {
    MonitorState& m = monitorState;
    const DayEntry& day = todaysForwarding();
    if (m.fwdEnabled && inWindow(day, m.nowMinute) && !m.fwdOn) {
        if (!todayHasNumber(m.fwdPanel)) return;
        setForwarding(m.fwdPanel, true);
        m.fwdOn = true;
    } else if (settings.forwarding && m.fwdOn && (!inWindow(day, m.nowMinute) || !m.fwdEnabled)) {
        setForwarding(m.fwdPanel, false);
        m.fwdOn = false;
    }
}

bool qualifiesForPrivateForwarding(int burstCount, int cadence) { return burstCount >= 1 && cadence == burstCount; }

void privateForwardingTrigger(int burstCount, int cadence) {
    MonitorState& m = monitorState;
    if (m.pvtState == 1) {
        m.pvtState = 2;
        return;
    }
    if (!qualifiesForPrivateForwarding(burstCount, cadence) || m.pvtState != 0 || !m.pvtWindowOpen) return;
    if (!todayHasNumber(m.pvtPanel)) return;
    setForwarding(m.pvtPanel, true);
    setPanelLine(m.pvtPanel, 4, "A C T I V E");
    m.pvtState = 1;
    m.pvtDeadline = ElapsedClock() + PRIVATE_FORWARDING_SECONDS;
}

void privateForwardingEndPass() {
    MonitorState& m = monitorState;
    if ((m.pvtWindowOpen && m.pvtState == 1 && ElapsedClock() > m.pvtDeadline) ||
        (m.pvtState == 2 && lineFreeForDialling()))
        endPrivateForwarding();
}

void privateForwardingWindowPass() {
    MonitorState& m = monitorState;
    const DayEntry& day = todaysForwarding();
    bool configured = settings.privateForwarding != 0;
    bool inside = inWindow(day, m.nowMinute);
    // Disabled: Alt+P switched off both Private Forwarding and the three-way
    // mode (or Private Forwarding is not configured and no three-way mode is armed).
    bool disabled = !m.pvtEnabled && !m.threeWayEnabled;
    if ((configured && m.pvtWindowOpen && !inside) || disabled) {
        m.pvtWindowOpen = false;
        // After a call rang while it was on (state 2), forwarding is on as
        // well: it is cancelled too, never left on behind an "O F F".
        if (m.pvtState != 0) setForwarding(m.pvtPanel, false);
        // As wide as "A C T I V E", which a three-way call ended by Alt+P
        // may have left on the line.
        setPanelLine(m.pvtPanel, 4, "   O F F   ");
        m.pvtState = 0;
    } else if (configured && inside && !m.pvtWindowOpen) {
        m.pvtWindowOpen = true;
        setPanelLine(m.pvtPanel, 4, " O N ");
    }
    if (m.threeWayEnabled && m.threeWayState == 0) setPanelLine(m.pvtPanel, 4, " O N ");
}

bool threeWayTrigger(int cadence) {
    MonitorState& m = monitorState;
    if (!m.threeWayEnabled || cadence != settings.ringCadence) return false;
    if (!todayHasNumber(m.pvtPanel)) return false;  // the call is handled as any other
    m.threeWayState = 1;
    setPanelLine(m.pvtPanel, 4, "A C T I V E");
    std::string command = "ATX3D" + DialPrefix(settings.dialType) + "@!," + todaysForwarding().number + ",!;";
    SendModemLine(command);
    double length = static_cast<double>(command.size());
    TickDelay(1.5 * length + pulseFactor(settings.dialType) * length);
    m.threeWayDeadline = ElapsedClock() + 60.0 * startupOptions.threeWayMinutes;
    // A one-minute call has no 60-second warning.
    if (startupOptions.threeWayMinutes == 1) m.threeWayState = 2;
    return true;
}

void threeWayAdvance() {
    MonitorState& m = monitorState;
    if (m.threeWayState == 0) return;
    double now = ElapsedClock();
    double remaining = m.threeWayDeadline - now;
    for (const ThreeWayStep& step : THREE_WAY_STEPS) {
        if (m.threeWayState != step.state) continue;
        bool due = step.below < 0 ? now > m.threeWayDeadline : remaining < step.below;
        if (!due) return;
        m.threeWayState = step.state == 4 ? 0 : step.state + 1;
        SendModemLine(step.command);
        setPanelLine(m.pvtPanel, 4, step.text);
        TickDelay(THREE_WAY_STEP_WAIT);
        return;
    }
}

void warnIfForwardingLeftOn() {
    if (!exchangeForwarding.on) return;
    // The line goes below the shell screen, never into the program's own.
    dos::endDisplay();
    dos::errorWrite(forwardingLeftOnLine());
}
