#include "setup/configmenu.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "clock/clock.h"
#include "config/configfile.h"
#include "config/settings.h"
#include "config/startup_options.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "setup/click_flash.h"
#include "setup/configmenu_items.h"
#include "setup/findmodem.h"
#include "setup/lost_port.h"
#include "setup/ringconfig.h"
#include "setup/schedule_editor.h"
#include "setup/screen_colours.h"
#include "text/numbers.h"
#include "ui/buttons.h"
#include "ui/field.h"
#include "ui/screen.h"
#include "ui/sound.h"

namespace {

// The keys by item number: "0".."9" are 0..9, "A".."U" 10..30, the four
// small squares 31..34 select nothing, and "Z" (35) leaves.
constexpr std::string_view ITEM_KEYS =
    "0123456789ABCDEFGHIJKLMNOPQRSTU\xfe\xfe\xfe\xfe"
    "Z";
constexpr int ITEM_SAVE = 0, ITEM_LEAVE = 35;

constexpr int NOTHING_TONE = 50;  // Hz, for a key that selects nothing
constexpr double NOTHING_TICKS = 3;
constexpr int CHOSEN_TONE = 1000;  // Hz, for a chosen item
constexpr double CHOSEN_TICKS = 0.5;

constexpr int FILL_DOT = 249, FILL_SQUARE = 254;
constexpr const char* ENTER = "\r";

struct MenuState {
    RectBuffer screen;  // the whole screen as it was when the item was chosen
    bool coloursChanged = false;
};

void drawMenu() {
    drawMenuItems();
    dos::setCursorVisible(false);
}

// The key of a click: "Z" on the title rows, otherwise the letter or digit
// inside the parentheses of the item in the clicked half-row, after that
// half-row's text has flashed in reverse.
int clickedKey() {
    int row, col, buttons;
    pointerPosition(row, col, buttons);
    row = std::clamp(row, 1, dos::SCREEN_ROWS);
    col = std::clamp(col, 1, dos::SCREEN_COLS);
    if (row <= 4) return 'Z';
    int first = 2, last = 79;
    if (row <= 21) {
        if (col < 40)
            last = 39;
        else
            first = 40;
    }
    textSpan(row, first, last);
    hidePointer();
    flashReverse(row, first, last);
    showPointer();
    return dos::cell(row, first + 1).ch;
}

int upperCase(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Waits for a key or a click; returns the item number it selects.
int chooseItem() {
    for (;;) {
        // Nothing on the menu changes by itself, so only input ends the wait.
        while (!dos::keyWaiting() && !(mousePresent && buttonPressedSince(0))) dos::idleUntil(dos::NO_DEADLINE);
        int key = dos::keyWaiting() ? upperCase(dos::readKey()) : clickedKey();
        size_t at = key > 0 && key < keys::EXTENDED ? ITEM_KEYS.find(static_cast<char>(key)) : std::string::npos;
        if (at != std::string::npos) return static_cast<int>(at);
        tone(NOTHING_TONE, NOTHING_TICKS);
    }
}

std::string editInField(const std::string& text, int cursor, int row, int col, int maxLength, int width, int fill,
                        const std::string& allowed) {
    std::string result =
        editField(text, cursor, row, col, "", 0, maxLength, width, reverseAttribute(), fill, ENTER, "", allowed, 0);
    setTextColours(settings.foregroundColor, settings.backgroundColor);
    dos::setCursorVisible(false);
    return result;
}

void toggle(int& setting) { setting = setting != NO ? NO : YES; }

void learnRow(int code, MenuState& m, char key) {
    // A missing or vanished modem: the banner, then back to the menu.
    if (LostPort lost = learnCadence(code); lost.lost) showLostPort(lost.port);
    restoreRect(1, 1, 24, 80, m.screen);
    drawMenuItem(key);
}

void recolourScreen(MenuState& m) {
    recolourRect(1, 1, 24, 80, screenAttribute());
    m.coloursChanged = true;
}

void runItem(int item, MenuState& m) {
    Settings& s = settings;
    char key = ITEM_KEYS[static_cast<size_t>(item)];
    switch (key) {
    case '1': s.comPort = nextInCycle(s.comPort, 1, 4); break;
    case '2': s.machineRings = nextInCycle(s.machineRings, 0, 9); break;
    case '3':
        if (s.logAllCalls == NO) toggle(s.logMachineCalls);
        break;
    case '4':
        toggle(s.logAllCalls);
        if (s.logAllCalls != NO) s.logMachineCalls = NO, drawMenuItem('3');
        break;
    case '5': {
        int length = static_cast<int>(s.logFileName.size());
        std::string name = editInField(s.logFileName, length == 12 ? length : length + 1, 9, 25, 12, 12, FILL_DOT, "");
        if (!name.empty()) s.logFileName = name;
        break;
    }
    case '6': s.logFileMode = nextInCycle(s.logFileMode, LOG_RESET, LOG_ADD); break;
    case '7':
        s.foregroundColor = nextForeground(s.foregroundColor, s.backgroundColor);
        setTextColours(s.foregroundColor, s.backgroundColor);
        drawMenuItem(key);
        recolourScreen(m);
        break;
    case '8':
        s.backgroundColor = nextBackground(s.backgroundColor, s.foregroundColor);
        setTextColours(s.foregroundColor, s.backgroundColor, s.backgroundColor);
        drawMenuItem(key);
        recolourScreen(m);
        break;
    case '9':
        toggle(s.forwarding);
        if (s.forwarding != NO) {
            s.privateForwarding = NO;
            startupOptions.threeWayMode = false;
            drawMenuItem('R');
        }
        break;
    case 'A': editSchedule(1); break;
    case 'B': toggle(s.notify); break;
    case 'C': editSchedule(2); break;
    case 'D': toggle(s.answerBeepHangup); break;
    case 'E': editSchedule(3); break;
    case 'F': s.ringCadence = nextInCycle(s.ringCadence, 1, 3); break;
    case 'G': learnRow(1, m, key); break;
    case 'H': learnRow(2, m, key); break;
    case 'I': learnRow(3, m, key); break;
    case 'J':
        FindModem();
        dos::setCursorVisible(false);
        drawMenuItem('1');
        break;
    case 'K':
        // An emptied field is how the init string is cleared.
        s.modemInitString =
            editInField(s.modemInitString, static_cast<int>(s.modemInitString.size()), 6, 64, 10, 11, FILL_SQUARE, "");
        break;
    case 'L': s.dialType = otherOfTwo(s.dialType); break;
    case 'M': toggle(s.wakeUp); break;
    case 'N': editSchedule(4); break;
    case 'O': toggle(s.configAbort); break;
    case 'P': editSchedule(5); break;
    case 'Q': {
        std::string typed = editInField("", 1, 12, 61, 3, 3, FILL_DOT, "0123456789.");
        if (!typed.empty()) s.delayAdjust = static_cast<float>(numericValue(typed));
        break;
    }
    case 'R':
        toggle(s.privateForwarding);
        if (s.privateForwarding != NO) s.forwarding = NO, drawMenuItem('9');
        break;
    case 'S': s.fallback = otherOfTwo(s.fallback); break;
    case 'T': s.maxNotifyAttempts = nextMaxAttempts(s.maxNotifyAttempts); break;
    case 'U': s.minNotifyAttempts = nextMinAttempts(s.minNotifyAttempts, s.maxNotifyAttempts); break;
    default: return;  // the small squares select nothing
    }
    drawMenuItem(key);
}

}  // namespace

void configMenu() {
    MenuState m;
    drawMenu();
    for (;;) {
        if (mousePresent) showPointer();
        int item = chooseItem();
        if (mousePresent) hidePointer();
        saveRect(1, 1, 25, 80, m.screen);
        tone(CHOSEN_TONE, CHOSEN_TICKS);
        if (item == ITEM_SAVE) {
            writeConfigFile(startupOptions.configFileName);
            return;
        }
        if (item == ITEM_LEAVE) return;
        runItem(item, m);
        saveRect(1, 1, 25, 80, m.screen);
        if (m.coloursChanged) {
            m.coloursChanged = false;
            drawMenu();
        }
    }
}
