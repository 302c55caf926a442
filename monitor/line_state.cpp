#include "monitor/line_state.h"

#include "config/settings.h"
#include "monitor/actions.h"
#include "monitor/forwarding.h"
#include "monitor/monitor.h"
#include "monitor/status_screen.h"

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
        f.kind = privateForwarding.state != PrivateState::IDLE ? dos::ForwardingKind::PRIVATE
                                                               : dos::ForwardingKind::SCHEDULED;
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
    return s;
}

void tellLineState(bool monitoring) {
    dos::reportLineState(currentLineState(monitoring));
    monitorState.lineStateTold = monitoring;
}
