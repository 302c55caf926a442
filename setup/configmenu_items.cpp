#include "setup/configmenu_items.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "setup/screen_colours.h"
#include "text/numbers.h"
#include "ui/screen.h"

const MenuItem menuItems[MENU_ITEM_COUNT] = {
    {'1', 5, 2, "(1) Com Port : #", 17, 1},
    {'2', 6, 2, "(2) Answ Mach Answers on # rings", 27, 1},
    {'3', 7, 2, "(3) Log Answering Machine Calls : ", 36, 0},
    {'4', 8, 2, "(4) Log All Calls : ", 22, 0},
    {'5', 9, 2, "(5) Name of Log File : ", 25, 0},
    {'6', 10, 2, "(6) Log File : ", 17, 0},
    {'7', 11, 2, "(7) FG Color : ##", 17, 2},
    {'8', 12, 2, "(8) BG Color :  #", 18, 1},
    {'9', 13, 2, "(9) Forwarding : ", 19, 0},
    {'A', 14, 2, "(A) Forwarding Schedule/Numbers", 0, 0},
    {'B', 15, 2, "(B) Notify : ", 15, 0},
    {'C', 16, 2, "(C) Notify Schedule/Numbers", 0, 0},
    {'D', 17, 2, "(D) Answer, Beep, Hangup : ", 29, 0},
    {'E', 18, 2, "(E) A-B-H Schedule", 0, 0},
    {'F', 19, 2, "(F) Ring Cadence : ", 21, 0},
    {'G', 20, 2, "(G) LL Ring Config : ", 23, 0},
    {'H', 21, 2, "(H) SS Ring Config : ", 23, 0},
    {'I', 22, 2, "(I) SL Ring Config : ", 23, 0},
    {'J', 5, 40, "(J) Find Modem", 0, 0},
    {'K', 6, 40, "(K) Extra Modem Init : ", 63, 0},
    {'L', 7, 40, "(L) Dial Modem : ", 57, 0},
    {'M', 8, 40, "(M) Wake Up Call : ", 59, 0},
    {'N', 9, 40, "(N) Wake up Call Schedule", 0, 0},
    {'O', 10, 40, "(O) Abort : ", 52, 0},
    {'P', 11, 40, "(P) Abort Schedule", 0, 0},
    {'Q', 12, 40, "(Q) Delay Adjustment #.#", 61, 3},
    {'R', 13, 40, "(R) Private Forwarding : ", 65, 0},
    {'S', 14, 40, "(S) Fallback to : ", 58, 0},
    {'T', 15, 40, "(T) Max. Notify Attempts :", 66, 0},
    {'U', 16, 40, "(U) Min. Notify Attempts :", 66, 0},
    {'0', 23, 27, "(0) Save & Exit Configure", 0, 0},
};

namespace {
// A value never runs into the other half of the screen or into the frame.
constexpr int LEFT_HALF_END = 38, RIGHT_HALF_END = 79;

int lastColumnOf(const MenuItem& item) { return item.col < 40 && item.row < 23 ? LEFT_HALF_END : RIGHT_HALF_END; }

std::string itemValue(char key) {
    const Settings& s = settings;
    switch (key) {
    case '1': return numberField(s.comPort, 1, 0);
    case '2': return numberField(s.machineRings, 1, 0);
    case '3': return yesNoMark(s.logMachineCalls);
    case '4': return yesNoMark(s.logAllCalls);
    case '5': return s.logFileName;
    case '6': return labelAt("    ResetSave Add  ", s.logFileMode, 5);
    case '7': return numberField(s.foregroundColor, 2, 0);
    case '8': return numberField(s.backgroundColor, 1, 0);
    case '9': return yesNoMark(s.forwarding);
    case 'B': return yesNoMark(s.notify);
    case 'D': return yesNoMark(s.answerBeepHangup);
    case 'F': return labelAt(" LLSSSL", s.ringCadence, 2);
    case 'G': return cadenceLearnedMark(1);
    case 'H': return cadenceLearnedMark(2);
    case 'I': return cadenceLearnedMark(3);
    case 'K': return "\"" + s.modemInitString + "\"";
    case 'L': return labelAt("    Tone Pulse", s.dialType, 5);
    case 'M': return yesNoMark(s.wakeUp);
    case 'O': return yesNoMark(s.configAbort);
    case 'Q': return numberField(s.delayAdjust, 1, 1);
    case 'R': return yesNoMark(s.privateForwarding);
    case 'S': return labelAt(" LLSS", s.fallback, 2);
    case 'T': return numberText(s.maxNotifyAttempts);
    case 'U': return numberText(s.minNotifyAttempts);
    default: return "";
    }
}
}  // namespace

const MenuItem* findMenuItem(char key) {
    for (const MenuItem& item : menuItems)
        if (item.key == key) return &item;
    return nullptr;
}

std::string menuItemLine(const MenuItem& item) {
    std::string line = item.label;
    if (item.valueCol == 0) return line;
    size_t at = static_cast<size_t>(item.valueCol - item.col);
    std::string value = itemValue(item.key);
    if (item.fieldWidth > 0) return line.substr(0, at) + value + line.substr(at + static_cast<size_t>(item.fieldWidth));
    return line.substr(0, at) + value;
}

void drawMenuItem(char key) {
    const MenuItem* item = findMenuItem(key);
    if (!item) return;
    std::string line = menuItemLine(*item);
    line.resize(static_cast<size_t>(lastColumnOf(*item) - item->col + 1), ' ');
    printAt(item->row, item->col, line, screenAttribute());
}

void drawMenuItems() {
    for (const MenuItem& item : menuItems) drawMenuItem(item.key);
}

// ---- how values are shown ------------------------------------------------------

std::string numberField(double value, int digits, int decimals) {
    int width = digits + (decimals > 0 ? decimals + 1 : 0);
    double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;  // halves away from zero
    if (rounded == 0) rounded = 0;                       // no sign on a value that rounds to zero
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
    std::string text = buf;
    if (static_cast<int>(text.size()) > width) {
        // A leading zero before the point gives way to the sign first.
        if (text.rfind("-0.", 0) == 0 && static_cast<int>(text.size()) - 1 <= width) return text.erase(1, 1);
        return "%" + text;
    }
    return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

std::string labelAt(const std::string& labels, int code, int width) {
    long position = static_cast<long>(width) * code;  // 1-based
    if (code < 1 || position + width - 1 > static_cast<long>(labels.size())) {
        std::string unknown = "??";
        unknown.resize(static_cast<size_t>(width < 2 ? 2 : width), ' ');
        return unknown;
    }
    return labels.substr(static_cast<size_t>(position - 1), static_cast<size_t>(width));
}

std::string yesNoMark(int value) { return value != NO ? "Y" : "N"; }

std::string cadenceLearnedMark(int code) {
    return settings.cadenceTable.row[code][PAUSE2] != CADENCE_UNSET ? "Y" : "N";
}

// ---- the steps the keys make ---------------------------------------------------------

int nextInCycle(int value, int first, int last) { return value >= first && value < last ? value + 1 : first; }

int otherOfTwo(int value) { return value == 2 ? 1 : 2; }

int nextForeground(int foreground, int background) {
    int f = foreground + 1;
    if (f == background) ++f;
    if (f > 15) f = 0;
    return f;
}

int nextBackground(int background, int foreground) {
    int b = background + 1;
    if (b == foreground || b == 0) ++b;
    if (b > 7) b = 1;
    if (b == foreground) ++b;
    return b;
}

int nextMaxAttempts(int maximum) {
    int m = maximum + 1;
    if (m > 9) m -= 9;
    return m;
}

int nextMinAttempts(int minimum, int maximum) {
    int m = maximum < minimum ? maximum : minimum;
    ++m;
    if (m > maximum) m -= maximum;
    return m;
}
