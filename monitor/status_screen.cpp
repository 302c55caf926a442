#include "monitor/status_screen.h"

#include "clock/clock.h"
#include "config/settings.h"
#include "config/startup_options.h"
#include "monitor/actions.h"
#include "monitor/cadence.h"
#include "monitor/call.h"
#include "monitor/call_screening.h"
#include "monitor/caller_text.h"
#include "monitor/forwarding.h"
#include "monitor/monitor_state.h"
#include "platform/dos.h"
#include "ui/buttons.h"
#include "ui/screen.h"

void setPanelLine(int panel, int line, const std::string& text) {
    if (panel <= 0) return;
    const Button& b = buttonTable.entry[panel];
    std::string blanks(static_cast<size_t>(std::max(0, b.width - 2)), ' ');
    printAt(b.topRow + line, b.leftCol + 1, blanks, b.attribute);
    setButtonLine(panel, line, Alignment::CENTRE, text);
    // Line 4 is written last when a panel's two status lines change.
    if (line == 4 && monitorState.lineStateTold) tellLineState(true);
}

std::string panelText(int panel, int line) {
    if (panel <= 0) return "";
    const Button& b = buttonTable.entry[panel];
    std::string text;
    for (int col = b.leftCol + 1; col < b.leftCol + b.width - 1; ++col)
        text += static_cast<char>(dos::cell(b.topRow + line, col).ch);
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int panelAt(int row, int col) {
    for (int k = 1; k <= buttonTable.count; ++k) {
        const Button& b = buttonTable.entry[k];
        if (row >= b.topRow && row < b.topRow + b.height && col >= b.leftCol && col < b.leftCol + b.width) return k;
    }
    return 0;
}

void buildPanels() {
    StatusPanels& p = statusPanels;
    const Settings& s = settings;
    int today = todayIndex();
    p = StatusPanels{};

    if (s.wakeUp) {
        p.wakeUp = createButton(7, 5, "W|  Wake Up Status  / / / ", Placement::AT_COLUMN, false);
        setPanelLine(p.wakeUp, 4, wakeUpCall.armed ? "O N" : "O F F");
    }

    if (s.notify) p.notify = createButton(7, 55, "N|  Notify  Status  / / / ", Placement::AT_COLUMN, false);

    if (s.answerBeepHangup) {
        p.answerBeepHangup = createButton(15, 5, "H\\Answer Beep Hangup|Status/ / ", Placement::AT_COLUMN, false);
        bool inside = inWindow(s.abhSchedule.day[today], monitorState.nowMinute);
        setPanelLine(p.answerBeepHangup, 4, inside ? "O N" : "O F F");
    }

    if (s.configAbort) {
        p.configAbort = createButton(15, 30, " \\Configuration Abort|Status/ / ", Placement::AT_COLUMN, false);
        setPanelLine(p.configAbort, 4, ClockText(s.abortSchedule.day[today].offTime));
    }

    const bool* autoAbort = startupOptions.autoAbortSet;
    int switchEntries = startupOptions.switchAbortCount;
    if (autoAbort[0] || switchEntries > 0) {
        p.abort = createButton(15, 55, "A|   Abort Status   / / / ", Placement::AT_COLUMN, false);
        std::string text = "Auto -";
        if (autoAbort[0]) {
            for (int c = 1; c <= 3; ++c)
                if (autoAbort[c]) text += " " + cadenceLabel(c);
        } else {
            text += " OFF";
        }
        setPanelLine(p.abort, 3, text);
        setPanelLine(p.abort, 4, switchEntries > 0 ? "Ring - ON" : "Ring - OFF");
    }

    if (s.forwarding) {
        p.forwarding = createButton(7, 30, "F|    Forwarding    |Status/ / ", Placement::AT_COLUMN, false);
        setPanelLine(p.forwarding, 4, "O N");
    }

    if (startupOptions.threeWayMode || s.privateForwarding) {
        // The hot letter P stands at the left of the title, as the panel
        // has no P of its own in its first word.
        std::string title = startupOptions.threeWayMode ? "3-W Forwarding" : "Pvt Forwarding";
        p.privateForwarding = createButton(7, 30, "P|P " + title + "  |Status/ / ", Placement::AT_COLUMN, false);
        setPanelLine(p.privateForwarding, 4, "O N");
    }
}

void drawClock() {
    int attribute = colourAttr(settings.foregroundColor, settings.backgroundColor);
    drawBox(2, 71, 3, 8, attribute, BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT);
    std::string now = SystemTimeText();
    printAt(3, 72, HourLabel(std::stoi(now.substr(0, 2))) + now.substr(2, 3), attribute);
}

void showLastCall(const Call& call, const std::string& isoTime) {
    // Inside the frame, clear of every panel (rows 7 to 20) and of its border.
    constexpr int ROW = 22, COL = 4, WIDTH = 74;
    const int n = call.burstCount;
    std::string text = "Last call " + (isoTime.size() >= 16 ? isoTime.substr(11, 5) : std::string("--:--"));
    std::string label = cadenceLabel(call.cadence);
    if (!label.empty()) text += "  " + label;
    text += "  " + std::to_string(n) + (n == 1 ? " ring" : " rings");
    std::string from = callerLogText(call.caller, listedName(call));
    if (!from.empty()) text += " " + from;
    text += screeningLogText(call);
    text.resize(WIDTH, ' ');
    printAt(ROW, COL, text, colourAttr(settings.foregroundColor, settings.backgroundColor));
}

// ---- The line's state, as the panels show it ---------------------------------------

namespace {

// A panel's status: its lines 3 and 4, as "Cancelling any existing..." or
// "Step 1 Setting to 555-0100" stand on the two.
std::string panelStatus(int panel) {
    std::string upper = panelText(panel, 3), lower = panelText(panel, 4);
    return upper.empty() || lower.empty() ? upper + lower : upper + " " + lower;
}

dos::ActionState actionState(bool on, int panel) { return {on, panelStatus(panel)}; }

dos::ForwardingState forwardingState() {
    dos::ForwardingState f;
    if (threeWayForwarding.state != ThreeWayState::IDLE) {
        // The call is conferenced to today's forwarding number; the exchange is not asked.
        f.on = true;
        f.kind = dos::ForwardingKind::THREE_WAY;
        f.number = settings.forwardSchedule.day[todayIndex()].number;
    } else {
        f.on = exchangeForwarding.on;
        if (f.on) f.number = exchangeForwarding.number;
        if (privateForwarding.state != PrivateState::IDLE)
            f.kind = dos::ForwardingKind::PRIVATE;
        else if (scheduledForwarding.byCommand)
            f.kind = dos::ForwardingKind::COMMAND;
        else
            f.kind = dos::ForwardingKind::SCHEDULED;
    }
    // Private Forwarding and three-way forwarding have their own panel in
    // the place of the scheduled forwarding's.
    f.shows =
        panelStatus(statusPanels.privateForwarding > 0 ? statusPanels.privateForwarding : statusPanels.forwarding);
    return f;
}

}  // namespace

dos::LineState currentLineState(bool monitoring) {
    dos::LineState s;
    s.monitoring = monitoring;
    if (!monitoring) return s;
    const StatusPanels& p = statusPanels;
    s.forwarding = forwardingState();
    s.notify = actionState(notification.armed, p.notify);
    s.answerBeepHangup = actionState(answerBeepHangup.active, p.answerBeepHangup);
    s.wakeUp = actionState(wakeUpCall.armed, p.wakeUp);
    if (screeningOn()) {
        s.screening = true;
        s.blockedToday = callsBlockedToday();
    }
    return s;
}

void tellLineState(bool monitoring) {
    // Reading the panels back is the costly part, and it is done only for a
    // listener: monitoring tells the state on every pass.
    if (dos::lineStateWanted()) dos::reportLineState(currentLineState(monitoring));
    monitorState.lineStateTold = monitoring;
}
