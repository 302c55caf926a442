#include "setup/ringconfig.h"

#include <cstdio>
#include <string>

#include "clock/clock.h"
#include "config/settings.h"
#include "modem/channel.h"
#include "monitor/cadence.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "setup/screen_colours.h"
#include "ui/screen.h"

namespace {

constexpr double EDGE_SETTLE = 0.1;  // seconds before the next edge is looked for
constexpr int CALL_ENDED_ROW = 11;
const char* const CALL_ENDED_TEXT = "Call ended - ring again";

enum class Edge { SEEN, CANCELLED, CALL_ENDED };

// Each burst and pause as it is timed, one row each, and the learned row.
constexpr int TIMING_ROW = 13, LEARNED_ROW = 18;
const char* const TIMING_NAMES[4] = {"Ring 1 ", "Pause 1", "Ring 2 ", "Pause 2"};

std::string secondsText(double seconds) {
    char text[16];
    std::snprintf(text, sizeof text, "%5.2f s", seconds);
    return text;
}

// The timing of part i (0..3); an empty text blanks its row.
void showTiming(int i, const std::string& text) {
    std::string line = text.empty() ? std::string(18, ' ') : std::string(TIMING_NAMES[i]) + "  " + text;
    centreText(TIMING_ROW + i, 1, 80, line, screenAttribute());
}

void drawScreen(int code) {
    int a = screenAttribute();
    drawBox(1, 1, 24, 80, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::BLANKED);
    drawBox(2, 10, 3, 60, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT);
    centreText(3, 1, 80, "\x10 " + cadenceLabel(code) + " Ring Configuration \x11", a);
    drawBox(5, 15, 5, 50, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT);
    centreText(6, 1, 80, "Ring Modem Line", a);
    centreText(7, 1, 80, "Ringwarden will hang up when finished.", a);
    centreText(8, 1, 80, "(3 rings)", a);
}

void showCallEnded(bool shown) {
    std::string text = CALL_ENDED_TEXT;
    if (!shown) text.assign(text.size(), ' ');
    centreText(CALL_ENDED_ROW, 1, 80, text, screenAttribute());
}

bool ringing() { return RingIndicator(); }

// A key that is waiting: true when it cancels. Before the first burst
// every key does; once the bursts are being timed only Escape does, and
// other keys are dropped so they do not reach the menu afterwards.
bool cancelKey(bool anyKey) {
    if (!dos::keyWaiting()) return false;
    int key = dos::readKey();
    return anyKey || key == keys::ESC;
}

// Waits for the ring indicator to turn `on` (or off); `when` is the time
// it did. A silence longer than any ring cadence's, counted from `since`,
// means the caller has hung up.
Edge waitForEdge(bool on, double since, bool anyKeyCancels, double& when) {
    for (;;) {
        if (cancelKey(anyKeyCancels)) return Edge::CANCELLED;
        bool now = ringing();
        when = ElapsedClock();
        if (now == on) return Edge::SEEN;
        if (on && since >= 0 && when - since > CALL_ENDED_SILENCE) return Edge::CALL_ENDED;
    }
}

// The five edges of three bursts: t[0] first burst on, t[1] off, t[2]
// second on, t[3] off, t[4] third on. False when the user cancelled.
bool timeThreeBursts(double t[5]) {
    double when;
    // A ring already sounding is no start of a burst: it is let run out.
    if (ringing() && waitForEdge(false, -1, true, when) == Edge::CANCELLED) return false;
    for (;;) {
        if (waitForEdge(true, -1, true, t[0]) == Edge::CANCELLED) return false;
        showCallEnded(false);
        for (int i = 0; i < 4; ++i) showTiming(i, "");
        Edge edge = Edge::SEEN;
        for (int i = 1; i < 5 && edge == Edge::SEEN; ++i) {
            TickDelay(EDGE_SETTLE);
            bool on = i % 2 == 0;
            edge = waitForEdge(on, on ? t[i - 1] : -1, false, t[i]);
            if (edge == Edge::SEEN) showTiming(i - 1, secondsText(t[i] - t[i - 1]));
        }
        if (edge == Edge::SEEN) return true;
        if (edge == Edge::CANCELLED) return false;
        showCallEnded(true);
    }
}

void measureAndStore(int code) {
    OpenModemPort(settings.comPort);
    ResetModem();
    TickDelay(2);
    SendModemLine("ATE0Q1");
    FlushModemInput();
    double t[5];
    if (!timeThreeBursts(t)) return;
    // The row to be learned stays in sight while the call is taken and hung up.
    char learned[80];
    std::snprintf(learned, sizeof learned, "Learned %s: ring %.2f  pause %.2f  ring %.2f  pause %.2f",
                  cadenceLabel(code).c_str(), t[1] - t[0], t[2] - t[1], t[3] - t[2], t[4] - t[3]);
    centreText(LEARNED_ROW, 1, 80, learned, screenAttribute());
    SendModemLine("ATH1");  // off hook: the call is taken and stops ringing
    TickDelay(2);
    SendModemLine("ATE1Q0H0");
    CloseModemPort();
    float* row = settings.cadenceTable.row[code];
    row[RING1] = static_cast<float>(t[1] - t[0]);
    row[PAUSE1] = static_cast<float>(t[2] - t[1]);
    row[RING2] = static_cast<float>(t[3] - t[2]);
    row[PAUSE2] = static_cast<float>(t[4] - t[3]);

}

}  // namespace

LostPort learnCadence(int code) {
    if (code < 1 || code > 3) return {};
    drawScreen(code);
    // A missing or vanished modem leaves the table unchanged.
    LostPort lost = runHoldingChannel([&] { measureAndStore(code); });
    CloseModemPort();
    return lost;
}
