#include "shell/mainmenu.h"

#include <cmath>
#include <cstdio>

#include "clock/clock.h"
#include "config/settings.h"
#include "monitor/actions.h"
#include "monitor/monitor.h"
#include "platform/dos.h"
#include "setup/configmenu.h"
#include "setup/lost_port.h"
#include "shell/errors.h"
#include "shell/shell_record.h"
#include "shell/startup.h"
#include "ui/buttons.h"
#include "ui/screen.h"

namespace {

RectBuffer& menuScreenCopy = shellRecord.menuScreenCopy;

int menuAttribute() { return colourAttr(settings.foregroundColor, settings.backgroundColor); }

void drawMainMenu() {
    setTextColours(settings.foregroundColor, settings.backgroundColor, settings.backgroundColor);
    clearScreen();
    mouseInit(3, 2, 21, 68);
    dos::setCursor(1, 1);
    int a = menuAttribute();
    drawBox(1, 1, 24, 80, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::BLANKED);
    titleLines[1] = "|Ringwarden " + versionText();
    titleLines[2] = "|    " + creditsLine() + "    ";
    titleLines[3] = "|\x10   M A I N   M E N U   \x11";
    titleLines[4] = "";
    openTitleWindow(2, 11, a, false);
    TickDelay(0.5);
    revealWindow(1, Roll::LEFTWARD);
    if (mousePresent) {
        drawBox(3, 71, 3, 8, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT);
        printAt(4, 72, " *MD* ", a);
    }
    std::string prompt =
        std::string("Press High-Lighted Key ") + (mousePresent ? "or Click on Button with Mouse" : "on Button");
    centreText(22, 1, 80, prompt, a);
    drawBox(21, 12, 3, 56, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT);
    saveRect(1, 1, 25, 80, menuScreenCopy);
}

int chooseButton() {
    if (shellRecord.monitorWithoutAsking) return 2;
    int choice;
    do {
        choice = waitForButton();
    } while (choice < 1 || choice > 3);
    pressButton(choice, false);
    deleteButton(1);
    deleteButton(2);
    deleteButton(3);
    return choice;
}

bool pastAbortTime() { return settings.configAbort && settings.abortSchedule.day[todayIndex()].offTime <= NowMinute(); }

void refuseMonitoring() {
    int row = dos::cursorRow(), col = dos::cursorCol();
    restoreRect(1, 1, 25, 80, menuScreenCopy);
    centreText(22, 1, 80, "              Past Abort Time [KEY] (  )              ", menuAttribute());
    dos::setCursor(22, 50);
    countdownKeyWait(3);
    dos::setCursor(row, col);
    if (shellRecord.monitorWithoutAsking) {
        dos::screenNotice(dos::NoticeLevel::NOTICE,
                          "korvel: past the abort time " + ClockText(settings.abortSchedule.day[todayIndex()].offTime) +
                              ", so monitoring did not begin (exit code " + std::to_string(EXIT_ABORT_TIME) + ")");
        restoreDosScreen();
        dos::exitProgram(EXIT_ABORT_TIME);
    }
}

void beginMonitoring() {
    // Begun without asking, nobody need be at the keyboard.
    bool unattended = shellRecord.monitorWithoutAsking;
    shellRecord.monitorWithoutAsking = false;
    int a = menuAttribute();
    drawBox(1, 1, 24, 80, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::BLANKED);
    centreText(3, 1, 80, "\x10   M O N I T O R I N G   \x11", a);
    drawBox(2, 10, 3, 60, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT);
    drawBox(2, 3, 3, 6, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT);
    dos::setCursor(3, 4);
    dos::setCursorVisible(false);
    printAt(3, 4, "Alt?", a);
    if (LostPort lost = runMonitoring(); lost.lost) {
        // A missing or vanished modem: the banner, then back to the main
        // menu. Unattended monitoring waits for the port too, and when the
        // port is back the menu's next pass begins monitoring again as /G:M does.
        if (showLostPort(lost.port, unattended && lost.port > 0)) shellRecord.monitorWithoutAsking = true;
    }
    leaveMonitoring();
}

void configure() {
    takeTodayFromDate();
    int a = menuAttribute();
    drawBox(1, 1, 24, 80, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::BLANKED);
    centreText(3, 1, 80,
               "\x10 Configuration Menu \xfe " + DayName(todayIndex()) + " " + ClockText(NowMinute()) + " \x11", a);
    drawBox(2, 15, 3, 50, a, BoxStyle::SINGLE_SUNKEN, BoxInterior::KEPT);
    configMenu();
}

[[noreturn]] void returnToDos() {
    clearScreen();
    dos::closeAllFiles();
    setTextColours(settings.foregroundColor, settings.backgroundColor, 0);
    restoreDosScreen();
    dos::exitProgram(EXIT_OK);
}

}  // namespace

int countdownKeyWait(double seconds) {
    int row = dos::cursorRow(), col = dos::cursorCol();
    double end = ElapsedClock() + seconds;
    while (!dos::keyWaiting()) {
        double left = end - ElapsedClock();
        if (left < 0) break;
        dos::setCursor(row, col);
        dos::setCursorVisible(false);
        long shown = std::lround(left);
        char text[8];
        std::snprintf(text, sizeof text, "%2ld", shown);
        printAt(row, col, text, textAttribute());
        // The number shown changes half a second before each whole second
        // left, and the wait ends with none: until then only a key matters.
        double change = end - (shown > 0 ? static_cast<double>(shown) - 0.5 : 0);
        dos::idleUntil(static_cast<uint64_t>(std::ceil(change * dos::TICKS_PER_SECOND)));
    }
    return dos::keyWaiting() ? dos::readKey() : 0;
}

void runMainMenu() {
    shellRecord.monitorWithoutAsking = startupOptions.directMonitoring;
    drawMainMenu();
    for (;;) {
        restoreRect(1, 1, 25, 80, menuScreenCopy);
        buttonTable.count = 0;
        createButton(8, 40, "C|Configure", Placement::CENTRED, false);
        createButton(12, 40, "M|Begin|Monitoring", Placement::CENTRED, false);
        createButton(17, 40, "D|Return|To DOS", Placement::CENTRED, false);
        int choice = chooseButton();
        fillRect(3, 1, 22, 80, ' ', menuAttribute());
        switch (choice) {
        case 1: configure(); break;
        case 2:
            takeTodayFromDate();
            if (pastAbortTime())
                refuseMonitoring();
            else
                beginMonitoring();
            break;
        default: returnToDos();
        }
    }
}
