#include "monitor/status_screen.h"

#include "clock/clock.h"
#include "config/settings.h"
#include "config/startup_options.h"
#include "monitor/cadence.h"
#include "monitor/line_words.h"
#include "monitor/monitor.h"
#include "ui/buttons.h"
#include "ui/screen.h"

void setPanelLine(int panel, int line, const std::string& text) {
    if (panel > 0) setButtonLine(panel, line, 2, text);
}

int panelAt(int row, int col) {
    for (int k = 1; k <= buttonTable.count; ++k) {
        const Button& b = buttonTable.entry[k];
        if (row >= b.topRow && row < b.topRow + b.height && col >= b.leftCol && col < b.leftCol + b.width) return k;
    }
    return 0;
}

void buildPanels() {
    MonitorState& m = monitorState;
    const Settings& s = settings;
    int today = todayIndex();

    m.wakeArmed = s.wakeUp != 0;
    if (s.wakeUp) {
        m.wakePanel = createButton(7, 5, "W|  Wake Up Status  / / / ", 1, false);
        if (m.wakeArmed) setPanelLine(m.wakePanel, 4, "O N");
        const DayEntry& day = s.wakeUpSchedule.day[today];
        if (day.onTime <= m.nowMinute || day.number.empty()) {
            m.wakeArmed = false;
            setPanelLine(m.wakePanel, 4, "O F F");
        }
    }

    m.notifyEnabled = m.notifyArmed = s.notify != 0;
    m.notifyPending = false;
    if (s.notify) m.notifyPanel = createButton(7, 55, "N|  Notify  Status  / / / ", 1, false);

    m.abhActive = false;
    m.abhEnabled = s.answerBeepHangup != 0;
    if (s.answerBeepHangup) {
        m.abhPanel = createButton(15, 5, "H\\Answer Beep Hangup|Status/ / ", 1, false);
        setPanelLine(m.abhPanel, 4, inWindow(s.abhSchedule.day[today], m.nowMinute) ? "O N" : "O F F");
    }

    if (s.configAbort) {
        m.configAbortPanel = createButton(15, 30, " \\Configuration Abort|Status/ / ", 1, false);
        setPanelLine(m.configAbortPanel, 4, ClockText(s.abortSchedule.day[today].offTime));
    }

    const bool* autoAbort = startupOptions.autoAbortSet;
    int switchEntries = startupOptions.switchAbortTable[0].rings;
    if (autoAbort[0] || switchEntries > 0) {
        m.abortPanel = createButton(15, 55, "A|   Abort Status   / / / ", 1, false);
        if (autoAbort[0]) {
            std::string text = "Auto -";
            for (int c = 1; c <= 3; ++c)
                if (autoAbort[c]) text += " " + cadenceLabel(c);
            setPanelLine(m.abortPanel, 3, text);
        } else {
            // Blank the line first: the blanks and the text together would not fit the panel.
            setPanelLine(m.abortPanel, 3, std::string(13, ' '));
            setPanelLine(m.abortPanel, 3, "Auto - OFF");
        }
        setPanelLine(m.abortPanel, 4, switchEntries > 0 ? "Ring - ON" : "Ring - OFF");
    }

    m.fwdEnabled = s.forwarding != 0;
    m.fwdOn = false;
    if (s.forwarding) {
        m.fwdPanel = createButton(7, 30, "F|    Forwarding    |Status/ / ", 1, false);
        setPanelLine(m.fwdPanel, 4, "O N");
    }

    m.pvtEnabled = s.privateForwarding != 0;
    m.pvtWindowOpen = false;
    m.pvtState = 0;
    m.threeWayEnabled = startupOptions.threeWayMode;
    m.threeWayState = 0;
    if (startupOptions.threeWayMode || s.privateForwarding) {
        m.pvtPanel = createButton(7, 30, "P|P                 / / / ", 1, false);
        setPanelLine(m.pvtPanel, 1, startupOptions.threeWayMode ? "3-W Forwarding" : "Pvt Forwarding");
        setPanelLine(m.pvtPanel, 2, "Status");
        setPanelLine(m.pvtPanel, 4, "O N");
    }
}

void drawClock() {
    int attribute = colourAttr(settings.foregroundColor, settings.backgroundColor);
    drawBox(2, 71, 3, 8, attribute, -3);
    std::string now = SystemTimeText();
    printAt(3, 72, HourLabel(std::stoi(now.substr(0, 2))) + now.substr(2, 3), attribute);
}

void showLastCall(int burstCount, int cadence, const CallerId& caller) {
    // Inside the frame, clear of every panel (rows 7 to 20) and of its border.
    constexpr int ROW = 22, COL = 4, WIDTH = 74;
    std::string text = "Last call " + SystemTimeText().substr(0, 5);
    std::string label = cadenceLabel(cadence);
    if (!label.empty()) text += "  " + label;
    text += "  " + std::to_string(burstCount) + (burstCount == 1 ? " ring" : " rings");
    std::string from = callerLogText(caller);
    if (!from.empty()) text += " " + from;
    text.resize(WIDTH, ' ');
    printAt(ROW, COL, text, colourAttr(settings.foregroundColor, settings.backgroundColor));
}
