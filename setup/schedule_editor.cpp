#include "setup/schedule_editor.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "clock/clock.h"
#include "config/dial_text.h"
#include "config/settings.h"
#include "platform/dos.h"
#include "platform/keys.h"
#include "setup/click_flash.h"
#include "setup/screen_colours.h"
#include "ui/buttons.h"
#include "ui/field.h"
#include "ui/screen.h"
#include "ui/sound.h"

namespace {

constexpr int HEADER_ROW = 6, TEMPLATE_COL = 6, DAY_LETTER_COL = 7;
constexpr int ON_COL = 32, OFF_COL = 52, NUMBER_COL = 62, NUMBER_WIDTH = 14;
constexpr int MESSAGE_ROW = 18, MESSAGE_COL = 47, MESSAGE_WIDTH = 20;
constexpr int FORWARD = 1, NOTIFY = 2, ABH = 3, WAKE_UP = 4, ABORT = 5;

constexpr int CHOSEN_TONE = 1000;  // Hz, half a timer tick, for every action but leaving
constexpr double CHOSEN_TICKS = 0.5;
constexpr int SMALL_SQUARE = 254, FILLER = 255;
constexpr int NUMBER_FILL = '#', MESSAGE_FILL = 174;
constexpr const char* NO_NUMBER = "#-###-###-####";
// The down-arrow key as the field editor's exit keys name it.
std::string downKey() { return std::string(1, '\0') + static_cast<char>(keys::DOWN - keys::EXTENDED); }

// Actions: a day letter gives -7..-1 (day 7..1), "0".."7" give 0..7.
constexpr int NO_ACTION = -100, LEAVE = 0, RESET_TIMES = 8, COPY_DAY_ABOVE = 9, EDIT_MESSAGE = 10;

const char* const HEADER = "    [0] \xc4\xc4\xc4\xc4 EXIT               1 23                4 56           7";
const char* const DAY_LINES[8] = {
    "",
    "[A] \xc4\xc4 Sunday \xfe\xfe OnTime \xfe \\ \\:\\\\ \xfe\xfe OffTime \xfe \\ \\:\\\\ \xfe\xfe #-###-###-####",
    "[B] \xc4\xc4 Monday \xfe\xfe OnTime \xfe \\ \\:\\\\ \xfe\xfe OffTime \xfe \\ \\:\\\\ \xfe\xfe #-###-###-####",
    "[C] \xc4 Tuesday \xfe\xfe OnTime \xfe \\ \\:\\\\ \xfe\xfe OffTime \xfe \\ \\:\\\\ \xfe\xfe #-###-###-####",
    "[D] Wednesday \xfe\xfe OnTime \xfe \\ \\:\\\\ \xfe\xfe OffTime \xfe \\ \\:\\\\ \xfe\xfe #-###-###-####",
    "[E]  Thursday \xfe\xfe OnTime \xfe \\ \\:\\\\ \xfe\xfe OffTime \xfe \\ \\:\\\\ \xfe\xfe #-###-###-####",
    "[F] \xc4\xc4 Friday \xfe\xfe OnTime \xfe \\ \\:\\\\ \xfe\xfe OffTime \xfe \\ \\:\\\\ \xfe\xfe #-###-###-####",
    "[G]  Saturday \xfe\xfe OnTime \xfe \\ \\:\\\\ \xfe\xfe OffTime \xfe \\ \\:\\\\ \xfe\xfe #-###-###-####",
};

// The keys of each editor by position; position - 8 is the action. The
// fillers (254, 255) hold places and match no key.
// Each text is split only to end its hex escape before the "8".
// NOLINTBEGIN(bugprone-suspicious-missing-comma)
constexpr std::string_view KEY_TEXT[6] = {
    "",
    "GFEDCBA01234567\x1b\x1b"
    "8",
    "GFEDCBA01234567\x1b\x1b"
    "8",
    "GFEDCBA0123456\xff\x1b\x1b"
    "8",
    "GFEDCBA01234567\x1b\x1b"
    "8",
    "GFEDCBA0\xfe\xfe\xfe"
    "456\xff\x1b\x1b\x1b",
};
// NOLINTEND(bugprone-suspicious-missing-comma)

struct Editor {
    int number = 0;  // which schedule
    WeeklySchedule* schedule = nullptr;
    DayEntry work[8];  // the working copy, days 1..7
    int day = 0;       // 0 until a day is chosen
    RectBuffer saved;
    int savedRow = 1, savedCol = 1;

    bool hasNumbers() const { return number == FORWARD || number == NOTIFY || number == WAKE_UP; }
    bool showsOnTime() const { return number != ABORT; }
    int row() const { return HEADER_ROW + day; }
};

WeeklySchedule* scheduleOf(int number) {
    Settings& s = settings;
    switch (number) {
    case FORWARD: return &s.forwardSchedule;
    case NOTIFY: return &s.notifySchedule;
    case ABH: return &s.abhSchedule;
    case WAKE_UP: return &s.wakeUpSchedule;
    default: return &s.abortSchedule;
    }
}

std::string titleOf(int number) {
    static constexpr const char* names[6] = {"",
                                             "\x10 Forwarding Schedule/Numbers \x11 ",
                                             "\x10 Notify Schedule/Numbers \x11 ",
                                             "\x10 Answer, Beep, Hangup Schedule \x11 ",
                                             "\x10 Wake Up Schedule/Numbers \x11 ",
                                             "\x10 Abort Schedule \x11 "};
    std::string title = names[number];
    if (number != FORWARD) title += SystemTimeText();
    return title;
}

// Hour and minute of a stored time; `label` is its HourLabel.
void splitTime(int minutes, int& hour, int& minute, std::string& label) {
    SplitClock(minutes, hour, minute);
    label = HourLabel(hour);
}

// An hour outside the day (a stored time past 23:59, from a hand-edited
// file, whose minutes were stepped) gives 0:00.
int joinTime(int hour, int minute) { return hour >= 0 && hour <= 23 ? JoinClock(hour, minute) : 0; }

std::string minuteDigits(int minute) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", minute);
    return buf;
}

void showTime(int row, int col, int minutes) {
    int hour, minute;
    std::string label;
    splitTime(minutes, hour, minute, label);
    printAt(row, col, label.substr(0, 3) + ":" + minuteDigits(minute), screenAttribute());
}

void showTimes(const Editor& e, int d) {
    if (e.showsOnTime()) showTime(HEADER_ROW + d, ON_COL, e.work[d].onTime);
    showTime(HEADER_ROW + d, OFF_COL, e.work[d].offTime);
}

void showNumber(int d, const std::string& number) {
    int a = screenAttribute();
    printAt(HEADER_ROW + d, NUMBER_COL, std::string(NUMBER_WIDTH, ' '), a);
    printAt(HEADER_ROW + d, NUMBER_COL, (number.empty() ? std::string(NO_NUMBER) : number).substr(0, NUMBER_WIDTH), a);
}

void showMessage() {
    int a = screenAttribute();
    printAt(MESSAGE_ROW, MESSAGE_COL, std::string(MESSAGE_WIDTH, ' '), a);
    const std::string& m = settings.notifyMessage;
    printAt(MESSAGE_ROW, MESSAGE_COL, (m.empty() ? std::string("(none)") : m).substr(0, MESSAGE_WIDTH), a);
}

void drawEditor(const Editor& e) {
    int a = screenAttribute();
    printAt(HEADER_ROW, 2, HEADER, a);
    for (int d = 1; d <= 7; ++d) printAt(HEADER_ROW + d, TEMPLATE_COL, DAY_LINES[d], a);
    std::string hint = "Press A-G for day, 1-6 to set time, ";
    if (e.hasNumbers()) hint += "7 to set tel no, ";
    printAt(15, TEMPLATE_COL, hint + "ESC to reset time", a);
    if (e.hasNumbers())
        printAt(16, TEMPLATE_COL, "              press \x19 to copy above time/telephone number to this slot", a);
    if (!e.hasNumbers()) fillRect(HEADER_ROW, 58, 8, 18, ' ', a);
    if (e.number == ABORT) {
        fillRect(HEADER_ROW + 1, 22, 7, 17, SMALL_SQUARE, a);
        fillRect(HEADER_ROW, 22, 1, 17, 0, a);
    }
    if (e.number == NOTIFY) {
        printAt(MESSAGE_ROW, 12, "[8] Notify `Dial String Message' : ", a);
        showMessage();
    }
    for (int d = 1; d <= 7; ++d) {
        showTimes(e, d);
        if (!e.work[d].number.empty()) showNumber(d, e.work[d].number);
    }
}

void open(Editor& e, int number) {
    e.number = number;
    e.schedule = scheduleOf(number);
    int a = screenAttribute();
    saveRect(1, 1, 25, 80, e.saved);
    fillRect(3, 1, 22, 80, ' ', a);
    centreText(3, 1, 80, titleOf(number), a);
    drawBox(2, 15, 3, 50, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT);
    for (int d = 1; d <= 7; ++d) {
        e.work[d].onTime = e.schedule->day[d].onTime;
        e.work[d].offTime = e.schedule->day[d].offTime;
        e.work[d].number = e.hasNumbers() ? e.schedule->day[d].number : "";
    }
    drawBox(1, 1, 24, 80, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT);
    e.savedRow = dos::cursorRow();
    e.savedCol = dos::cursorCol();
    drawEditor(e);
    dos::setCursor(HEADER_ROW, DAY_LETTER_COL);
    dos::setCursorVisible(true);
}

void leave(Editor& e) {
    for (int d = 1; d <= 7; ++d) {
        e.schedule->day[d].onTime = e.work[d].onTime;
        e.schedule->day[d].offTime = e.work[d].offTime;
        if (e.hasNumbers()) e.schedule->day[d].number = e.work[d].number;
    }
    restoreRect(1, 1, 25, 80, e.saved);
    dos::setCursor(e.savedRow, e.savedCol);
    dos::setCursorVisible(false);
}

// On the text cursor's row a click stands for the digit key of the time
// group or number under it, otherwise for the character under it; the word
// under the pointer flashes.
int clickOnCursorRow(const Editor& e, int row, int col) {
    int key = dos::cell(row, col).ch;
    if (e.showsOnTime() && col >= ON_COL && col <= ON_COL + 2)
        key = '1';
    else if (e.showsOnTime() && col == ON_COL + 4)
        key = '2';
    else if (e.showsOnTime() && col == ON_COL + 5)
        key = '3';
    else if (col >= OFF_COL && col <= OFF_COL + 2)
        key = '4';
    else if (col == OFF_COL + 4)
        key = '5';
    else if (col == OFF_COL + 5)
        key = '6';
    else if (col >= NUMBER_COL)
        key = '7';
    hidePointer();
    // Code 0 shows as a blank too (the hidden on-time header of the abort editor).
    auto blank = [row](int c) { return dos::cell(row, c).ch == ' ' || dos::cell(row, c).ch == 0; };
    int first = col, last = col;
    if (blank(col)) {
        first = std::max(1, col - 1);
        last = std::min(dos::SCREEN_COLS, col + 1);
    } else {
        while (first > 1 && !blank(first - 1)) --first;
        while (last < dos::SCREEN_COLS && !blank(last + 1)) ++last;
    }
    flashReverse(row, first, last);
    return key;
}

// On any other row a click stands for the key inside the square brackets
// at the start of the line: "0", "8" or a day letter.
int clickOnOtherRow(int row) {
    hidePointer();
    int first = 1, last = dos::SCREEN_COLS;
    textSpan(row, first, last);
    flashReverse(row, first, last);
    int key = dos::cell(row, first + 1).ch;
    if ((key != '0' && key < '8') || key > 'G') key = 0;
    return key;
}

int clickedKey(const Editor& e) {
    int row, col, buttons;
    pointerPosition(row, col, buttons);
    row = std::clamp(row, 1, dos::SCREEN_ROWS);
    col = std::clamp(col, 1, dos::SCREEN_COLS);
    int key = row == e.row() ? clickOnCursorRow(e, row, col) : clickOnOtherRow(row);
    showPointer();
    return key == SMALL_SQUARE ? keys::ESC : key;
}

int upperCase(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

int actionOf(const Editor& e, int key) {
    if (key == keys::DOWN || key == 25) return COPY_DAY_ABOVE;
    if (key <= 0 || key >= keys::EXTENDED || key == SMALL_SQUARE || key == FILLER) return NO_ACTION;
    size_t at = KEY_TEXT[e.number].find(static_cast<char>(key));
    if (at == std::string::npos) return NO_ACTION;
    int action = static_cast<int>(at) + 1 - 8;
    if (action == EDIT_MESSAGE && e.number != NOTIFY) return NO_ACTION;
    return action;
}

int dayAbove(int d) { return d == 1 ? 7 : d - 1; }

// One digit group of a stored time stepped: 0 the hour, 1 the tens of
// minutes, 2 the units; the other groups are kept.
int stepTime(int minutes, int group) {
    int hour, minute;
    std::string label;
    splitTime(minutes, hour, minute, label);
    int tens = minute / 10, units = minute % 10;
    if (group == 0)
        hour = hour >= 23 ? 0 : hour + 1;
    else if (group == 1)
        tens = tens >= 5 ? 0 : tens + 1;
    else
        units = units >= 9 ? 0 : units + 1;
    return joinTime(hour, tens * 10 + units);
}

void stepAction(Editor& e, int action) {
    bool off = action >= 4;
    int group = (action - 1) % 3;
    int& time = off ? e.work[e.day].offTime : e.work[e.day].onTime;
    time = stepTime(time, group);
    int col = off ? OFF_COL : ON_COL;
    int hour, minute;
    std::string label;
    splitTime(time, hour, minute, label);
    if (group == 0) {
        printAt(e.row(), col, label.substr(0, 3), screenAttribute());
        dos::setCursor(e.row(), col + 2);
    } else {
        printAt(e.row(), col + 4, minuteDigits(minute), screenAttribute());
        dos::setCursor(e.row(), col + 3 + group);
    }
}

std::string editInField(const std::string& text, int row, int col, int width, int fill, const std::string& exitKeys,
                        const std::string& allowed) {
    std::string result = editField(text, static_cast<int>(text.size()), row, col, "", 0, width, width,
                                   reverseAttribute(), fill, "\r", exitKeys, allowed, 0);
    setTextColours(settings.foregroundColor, settings.backgroundColor);
    return result;
}

void editNumber(Editor& e) {
    int d = e.day;
    std::string number =
        editInField(e.work[d].number, e.row(), NUMBER_COL, NUMBER_WIDTH, NUMBER_FILL, downKey(), NUMBER_CHARACTERS);
    if (number == downKey()) number = e.work[dayAbove(d)].number;
    e.work[d].number = number;
    showNumber(d, number);
}

void editMessage() {
    std::string message = editInField(settings.notifyMessage, MESSAGE_ROW, MESSAGE_COL, MESSAGE_WIDTH, MESSAGE_FILL, "",
                                      NOTIFY_MESSAGE_CHARACTERS);
    // An emptied field keeps the message: there is no way to clear it here.
    if (!message.empty()) settings.notifyMessage = message;
    showMessage();
}

// Carries out one action for the current day; false when it leaves.
bool act(Editor& e, int action) {
    dos::setCursor(HEADER_ROW, DAY_LETTER_COL);
    if (action < 0) {
        e.day = -action;
        dos::setCursor(e.row(), DAY_LETTER_COL);
    }
    if (e.day == 0 && action >= 1 && action <= RESET_TIMES) return true;
    if (action != LEAVE) tone(CHOSEN_TONE, CHOSEN_TICKS);
    DayEntry* w = e.work;
    int d = e.day;
    switch (action) {
    case LEAVE: return false;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: stepAction(e, action); break;
    case 7:
        editNumber(e);
        dos::setCursor(e.row(), DAY_LETTER_COL);
        break;
    case RESET_TIMES:
        w[d].onTime = w[d].offTime = 0;
        showTimes(e, d);
        dos::setCursor(e.row(), DAY_LETTER_COL);
        break;
    case COPY_DAY_ABOVE:
        if (d == 0) break;
        w[d].onTime = w[dayAbove(d)].onTime;
        w[d].offTime = w[dayAbove(d)].offTime;
        showTimes(e, d);
        dos::setCursor(e.row(), DAY_LETTER_COL);
        break;
    case EDIT_MESSAGE:
        editMessage();
        dos::setCursor(e.row(), DAY_LETTER_COL);
        break;
    default: break;  // a day letter: the cursor is already on its row
    }
    return true;
}

}  // namespace

void editSchedule(int scheduleNumber) {
    if (scheduleNumber < FORWARD || scheduleNumber > ABORT) return;
    Editor e;
    open(e, scheduleNumber);
    for (;;) {
        if (mousePresent) showPointer();
        // The title's time is that of the opening: only input ends the wait.
        while (!dos::keyWaiting() && !(mousePresent && buttonPressedSince(0))) dos::idleUntil(dos::NO_DEADLINE);
        int key = dos::keyWaiting() ? upperCase(dos::readKey()) : clickedKey(e);
        int action = actionOf(e, key);
        if (action == NO_ACTION) continue;
        if (mousePresent) hidePointer();
        if (!act(e, action)) break;
    }
    leave(e);
}
