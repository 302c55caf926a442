#include "shell/intro.h"

#include <initializer_list>

#include "clock/clock.h"
#include "config/settings.h"
#include "platform/dos.h"
#include "ui/screen.h"
#include "ui/sound.h"

namespace {

// The program's name in box-character letters, 37 columns wide.
constexpr const char* LOGO[3] = {
    "|\xC2\xC4\xBF \xC2 \xDA\xBF\xDA \xDA\xC4\xBF \xC2 \xC2 \xDA\xC4\xBF \xC2\xC4\xBF \xC2\xC4\xBF \xDA\xC4\xBF \xDA\xBF\xDA",
    "|\xC3\xC2\xD9 \xB3 \xB3\xB3\xB3 \xB3 \xC2 \xB3\xB3\xB3 \xC3\xC4\xB4 \xC3\xC2\xD9 \xB3 \xB3 \xC3\xB4  \xB3\xB3\xB3",
    "|\xC1\xC0\xC4 \xC1 \xD9\xC0\xD9 \xC0\xC4\xD9 \xC0\xC1\xD9 \xC1 \xC1 \xC1\xC0\xC4 \xC1\xC4\xD9 \xC0\xC4\xD9 \xD9\xC0\xD9",
};

void setTitleLines(std::initializer_list<const char*> lines) {
    int i = 0;
    for (const char* line : lines) titleLines[++i] = line;
    titleLines[i + 1].clear();
}

void waitSeconds(double seconds) { TickDelay(seconds); }

}  // namespace

void showIntroduction() {
    int screen = colourAttr(settings.foregroundColor, settings.backgroundColor);
    drawThinFrame(1, 1, 24, 80, screen, true);

    setTitleLines({"| ", "|         P R E S E N T I N G         ", "| "});
    openTitleWindow(3, 22, screen, false);
    int first = windowLevel();

    setTitleLines({"| ", "|   R I N G                           ", "|                       W A R D E N   ",
                   "|                                           "});
    openTitleWindow(8, 19, screen, false);
    int second = windowLevel();

    waitSeconds(1);
    revealWindow(first, Roll::RIGHTWARD);
    waitSeconds(1);
    revealWindow(second, Roll::LEFTWARD);
    waitSeconds(1);
    concealWindow(first, Roll::UPWARD);

    setTitleLines({"| ", "|        R I N G   W A R D E N        ", "| "});
    setWindowText(first);
    concealWindow(second, Roll::DOWNWARD);
    setTitleLines({"| ", "| ", "|C R E D I T S", "|Ringwarden - a watch kept on one phone line", "| ", "| "});
    setWindowText(second);
    revealWindow(first, Roll::LEFTWARD);
    waitSeconds(1);
    revealWindow(second, Roll::UPWARD);
    waitSeconds(1);
    concealWindow(second, Roll::RIGHTWARD);

    setTitleLines({"|Line monitoring and cadence timing", "|call forwarding and owner notification",
                   "|Copyright (c) 2026 the Ringwarden authors", "|Free software under the MIT licence"});
    setWindowText(second);
    waitSeconds(1);
    revealWindow(second, Roll::RIGHTWARD);
    waitSeconds(4);
    concealWindow(second, Roll::DOWNWARD);

    setTitleLines({"|Thanks to everyone who tried it", "|on real telephone lines", "|with patient modems"});
    setWindowText(second);
    revealWindow(second, Roll::LEFTWARD);
    waitSeconds(4);
    concealWindow(second, Roll::RIGHTWARD);

    setTitleLines({"| ", "|        K E E P S   W A T C H        ", "|          O V E R   Y O U R          ",
                   "|          T E L E P H O N E          ", "|               L I N E               ", "| "});
    setWindowText(second);
    speakerAlarmRounds(1);
    revealWindow(second, Roll::DOWNWARD);

    setTitleLines({"| ", LOGO[0], LOGO[1], LOGO[2], "| "});
    openTitleWindow(16, 22, screen, true);
    int third = windowLevel();
    revealWindow(third, Roll::UPWARD);
    speakerAlarmRounds(1);
    waitSeconds(1);
    concealWindow(third, Roll::LEFTWARD);
    concealWindow(second, Roll::DOWNWARD);

    setTitleLines({" ", "\\This introduction is only", "|presented the first time Ringwarden", "/is run.",
                   "|To run again later type `KORVEL /INTRO"});
    setWindowText(second);
    revealWindow(second, Roll::UPWARD);

    setTitleLines({" ", " ", "|Press any key to Continue", " ", " "});
    setWindowText(third);
    waitSeconds(2);
    revealWindow(third, Roll::LEFTWARD);

    dos::readKey();

    concealWindow(third, Roll::DOWNWARD);
    concealWindow(second, Roll::UPWARD);
    concealWindow(first, Roll::LEFTWARD);
    closeWindow(third);
    closeWindow(second);
    closeWindow(first);
}
