#include "setup/ringconfig.h"

#include <cstdio>
#include <string>

#include "clock/clock.h"
#include "config/settings.h"
#include "modem/channel.h"
#include "modem/result_words.h"
#include "monitor/cadence.h"
#include "monitor/call.h"
#include "monitor/line_words.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "setup/screen_colours.h"
#include "ui/screen.h"

namespace {

constexpr double EDGE_SETTLE = 0.1;  // seconds before the next edge is looked for
constexpr int CALL_ENDED_ROW = 11;
const char* const CALL_ENDED_TEXT = "Call ended - ring again";
const char* const RING_STAYS_ON_TEXT = "The ring indicator stays on";

enum class Edge { SEEN, CANCELLED, CALL_ENDED, RING_STUCK };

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

// In the row of "Call ended", which it replaces while it is shown.
void showRingStaysOn(bool shown) {
    std::string text = RING_STAYS_ON_TEXT;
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
// it did. Counted from `since` (none when below 0): a silence longer than
// any ring cadence's means the caller has hung up, and a burst longer than
// any ring means the indicator stays on.
Edge waitForEdge(bool on, double since, bool anyKeyCancels, double& when) {
    for (;;) {
        if (cancelKey(anyKeyCancels)) return Edge::CANCELLED;
        bool now = ringing();
        when = ElapsedClock();
        if (now == on) return Edge::SEEN;
        if (since < 0) continue;
        if (on && when - since > CALL_ENDED_SILENCE) return Edge::CALL_ENDED;
        if (!on && when - since > LONGEST_BURST) return Edge::RING_STUCK;
    }
}

// A ring already sounding is no start of a burst: it is let run out, and
// one that outlasts any burst is said to stay on (`said`: it has been)
// until it goes off. Every key cancels: false.
bool letRingRunOut(bool said) {
    double began = -1;
    for (;;) {
        if (cancelKey(true)) return false;
        bool on = ringing();
        double now = ElapsedClock();
        if (!on) {
            if (said) showRingStaysOn(false);
            return true;
        }
        if (began < 0) began = now;
        if (!said && now - began > LONGEST_BURST) {
            showRingStaysOn(true);
            said = true;
        }
    }
}

// The five edges of three bursts: t[0] first burst on, t[1] off, t[2]
// second on, t[3] off, t[4] third on. False when the user cancelled.
bool timeThreeBursts(double t[5]) {
    if (ringing() && !letRingRunOut(false)) return false;
    for (;;) {
        if (waitForEdge(true, -1, true, t[0]) == Edge::CANCELLED) return false;
        showCallEnded(false);
        for (int i = 0; i < 4; ++i) showTiming(i, "");
        Edge edge = Edge::SEEN;
        for (int i = 1; i < 5 && edge == Edge::SEEN; ++i) {
            TickDelay(EDGE_SETTLE);
            bool on = i % 2 == 0;
            edge = waitForEdge(on, t[i - 1], false, t[i]);
            if (edge == Edge::SEEN) showTiming(i - 1, secondsText(t[i] - t[i - 1]));
        }
        if (edge == Edge::SEEN) return true;
        if (edge == Edge::CANCELLED) return false;
        if (edge == Edge::CALL_ENDED) {
            showCallEnded(true);
            continue;
        }
        // The burst outlasted any ring: this timing is no call's, and the
        // next begins once the indicator has gone off.
        for (int i = 0; i < 4; ++i) showTiming(i, "");
        showRingStaysOn(true);
        if (!letRingRunOut(true)) return false;
    }
}

enum class WordsTiming { TIMED, CANCELLED, NO_LENGTHS };

// With calls heard by the modem's words, the modem times the bursts: DRON
// after each burst, DROF before each ring but the first. The four lengths
// of the first two bursts and pauses are had at the third ring. A modem
// that names the cadence (RING A, RING 2) or says plain RING three times
// with no lengths gives none to learn.
WordsTiming timeBurstsFromWords(double lengths[4]) {
    ModemWordReader reader;
    int rings = 0, have = 0;
    double lastRing = 0;
    for (;;) {
        if (cancelKey(rings == 0)) return WordsTiming::CANCELLED;
        std::vector<ModemEvent> events;
        ReadModemWords(reader, events);
        for (const ModemEvent& e : events) {
            if (e.kind == ModemEvent::RING) {
                if (e.report) return WordsTiming::NO_LENGTHS;
                if (rings == 0) showCallEnded(false);
                ++rings;
                lastRing = ElapsedClock();
            } else if (rings > 0 && e.kind == (have % 2 == 0 ? ModemEvent::BURST_TENTHS : ModemEvent::PAUSE_TENTHS)) {
                lengths[have++] = e.tenths / 10.0;
                if (have == 4) return WordsTiming::TIMED;
            }
        }
        if (rings >= 3 && have == 0) return WordsTiming::NO_LENGTHS;
        if (rings > 0 && ElapsedClock() - lastRing > CALL_ENDED_SILENCE) {
            showCallEnded(true);
            rings = have = 0;
        }
    }
}

// The modem gives no lengths: the cadences it names are mapped by the
// machine's settings, which the screen shows; a key goes back.
void showNamedCadences() {
    int a = screenAttribute();
    drawBox(12, 10, 9, 60, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::BLANKED);
    centreText(13, 1, 80, "This modem names its cadences itself:", a);
    centreText(14, 1, 80, "nothing to learn from the line.", a);
    // The letters on one line, the digits on the next, as far as they fit.
    std::string mapping[2];
    for (const dos::CadenceReport& r : dos::machineSettings().line.cadenceReports) {
        std::string& text = mapping[!r.report.empty() && r.report[0] >= '0' && r.report[0] <= '9' ? 1 : 0];
        std::string entry = "RING " + r.report + " = " + r.cadence;
        if (text.size() + entry.size() + 3 <= 56) text += (text.empty() ? "" : "   ") + entry;
    }
    centreText(15, 1, 80, mapping[0], a);
    centreText(16, 1, 80, mapping[1], a);
    centreText(17, 1, 80, "(the [cadence-reports] of korvel.conf)", a);
    centreText(19, 1, 80, "Press any key", a);
    while (!dos::keyWaiting()) dos::idleUntil(dos::NO_DEADLINE);
    dos::readKey();
}

void measureAndStore(int code) {
    OpenModemPort(settings.comPort);
    ResetModem();
    TickDelay(2);
    SendModemLine(quietCommand("ATE0Q1"));
    FlushModemInput();
    double lengths[4];
    if (ringsFromWordsOnly()) {
        WordsTiming timing = timeBurstsFromWords(lengths);
        if (timing == WordsTiming::NO_LENGTHS) {
            SendModemLine("ATH1");
            TickDelay(2);
            SendModemLine("ATE1Q0H0");
            CloseModemPort();
            showNamedCadences();
            return;
        }
        if (timing == WordsTiming::CANCELLED) return;
    } else {
        double t[5];
        if (!timeThreeBursts(t)) return;
        for (int i = 0; i < 4; ++i) lengths[i] = t[i + 1] - t[i];
    }
    // The row to be learned stays in sight while the call is taken and hung up.
    char learned[80];
    std::snprintf(learned, sizeof learned, "Learned %s: ring %.2f  pause %.2f  ring %.2f  pause %.2f",
                  cadenceLabel(code).c_str(), lengths[0], lengths[1], lengths[2], lengths[3]);
    centreText(LEARNED_ROW, 1, 80, learned, screenAttribute());
    SendModemLine("ATH1");  // off hook: the call is taken and stops ringing
    TickDelay(2);
    SendModemLine("ATE1Q0H0");
    CloseModemPort();
    float* row = settings.cadenceTable.row[code];
    row[RING1] = static_cast<float>(lengths[0]);
    row[PAUSE1] = static_cast<float>(lengths[1]);
    row[RING2] = static_cast<float>(lengths[2]);
    row[PAUSE2] = static_cast<float>(lengths[3]);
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
