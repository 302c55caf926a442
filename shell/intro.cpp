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
    "|\xC2\xC4\xBF \xC2 \xDA\xBF\xDA \xDA\xC4\xBF \xC2 \xC2 \xDA\xC4\xBF \xC2\xC4\xBF \xC2\xC4\xBF \xDA\xC4\xBF "
    "\xDA\xBF\xDA",
    "|\xC3\xC2\xD9 \xB3 \xB3\xB3\xB3 \xB3 \xC2 \xB3\xB3\xB3 \xC3\xC4\xB4 \xC3\xC2\xD9 \xB3 \xB3 \xC3\xB4  \xB3\xB3\xB3",
    "|\xC1\xC0\xC4 \xC1 \xD9\xC0\xD9 \xC0\xC4\xD9 \xC0\xC1\xD9 \xC1 \xC1 \xC1\xC0\xC4 \xC1\xC4\xD9 \xC0\xC4\xD9 "
    "\xD9\xC0\xD9",
};

void setTitleLines(std::initializer_list<const char*> lines) {
    int i = 0;
    for (const char* line : lines) titleLines[++i] = line;
    titleLines[i + 1].clear();
}

// A key ends the show at once: each step first looks whether one is waiting.
bool cut() { return dos::keyWaiting(); }

// The show's steps; each is false once a key has ended the show.
bool pause(double seconds) { return TickDelayUnlessKey(seconds); }
bool reveal(int level, Roll roll) {
    revealWindow(level, roll);
    return !cut();
}
bool conceal(int level, Roll roll) {
    concealWindow(level, roll);
    return !cut();
}
bool alarm() { return speakerAlarmBurst(); }

// The show up to its last page and the wait there; false when a key ended it sooner.
bool runShow(int screen, IntroEnding ending);

}  // namespace

void showIntroduction(IntroEnding ending) {
    int screen = colourAttr(settings.foregroundColor, settings.backgroundColor);
    int base = windowLevel();
    if (runShow(screen, ending)) {
        concealWindow(base + 3, Roll::DOWNWARD);
        concealWindow(base + 2, Roll::UPWARD);
        concealWindow(base + 1, Roll::LEFTWARD);
    } else {
        dos::readKey();  // the key that ended the show early is taken with it
    }
    while (windowLevel() > base) closeWindow(windowLevel());
}

namespace {

bool runShow(int screen, IntroEnding ending) {
    drawThinFrame(1, 1, 24, 80, screen, true);

    setTitleLines({"| ", "|         P R E S E N T I N G         ", "| "});
    openTitleWindow(3, 22, screen, false);
    int first = windowLevel();

    setTitleLines({"| ", "|   R I N G                           ", "|                       W A R D E N   ",
                   "|                                           "});
    openTitleWindow(8, 19, screen, false);
    int second = windowLevel();

    if (!pause(1) || !reveal(first, Roll::RIGHTWARD) || !pause(1) || !reveal(second, Roll::LEFTWARD) || !pause(1) ||
        !conceal(first, Roll::UPWARD))
        return false;

    setTitleLines({"| ", "|        R I N G   W A R D E N        ", "| "});
    setWindowText(first);
    if (!conceal(second, Roll::DOWNWARD)) return false;
    setTitleLines({"| ", "| ", "|C R E D I T S", "|Ringwarden - a watch kept on one phone line", "| ", "| "});
    setWindowText(second);
    if (!reveal(first, Roll::LEFTWARD) || !pause(1) || !reveal(second, Roll::UPWARD) || !pause(1) ||
        !conceal(second, Roll::RIGHTWARD))
        return false;

    setTitleLines({"|Line monitoring and cadence timing", "|call forwarding and owner notification",
                   "|Copyright (c) 2026 the Ringwarden authors", "|Free software under the MIT licence"});
    setWindowText(second);
    if (!pause(1) || !reveal(second, Roll::RIGHTWARD) || !pause(4) || !conceal(second, Roll::DOWNWARD)) return false;

    setTitleLines({"|Thanks to everyone who tried it", "|on real telephone lines", "|with patient modems"});
    setWindowText(second);
    if (!reveal(second, Roll::LEFTWARD) || !pause(4) || !conceal(second, Roll::RIGHTWARD)) return false;

    setTitleLines({"| ", "|        K E E P S   W A T C H        ", "|          O V E R   Y O U R          ",
                   "|          T E L E P H O N E          ", "|               L I N E               ", "| "});
    setWindowText(second);
    if (!alarm() || !reveal(second, Roll::DOWNWARD)) return false;

    setTitleLines({"| ", LOGO[0], LOGO[1], LOGO[2], "| "});
    openTitleWindow(16, 22, screen, true);
    int third = windowLevel();
    if (!reveal(third, Roll::UPWARD) || !alarm() || !pause(1) || !conceal(third, Roll::LEFTWARD) ||
        !conceal(second, Roll::DOWNWARD))
        return false;

    setTitleLines({" ", "\\This introduction is only", "|presented the first time Ringwarden", "/is run.",
                   "|To run again later type `KORVEL /INTRO"});
    setWindowText(second);
    if (!reveal(second, Roll::UPWARD)) return false;

    setTitleLines({" ", " ", "|Press any key to Continue", " ", " "});
    setWindowText(third);
    if (!pause(2) || !reveal(third, Roll::LEFTWARD)) return false;

    if (ending == IntroEnding::BY_ITSELF) {
        if (!TickDelayUnlessKey(INTRO_LAST_PAGE_SECONDS)) dos::readKey();
    } else {
        dos::readKey();
    }
    return true;
}

}  // namespace
