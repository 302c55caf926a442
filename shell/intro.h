#pragma once

// How the introduction's last page ends.
enum class IntroEnding {
    ON_KEY,     // it waits for a key
    BY_ITSELF,  // it goes on after a few seconds, or sooner at a key (nobody need be there)
};

// The animated introduction, shown at the first run and with /INTRO. A key
// pressed on any page ends it at once, and is taken.
void showIntroduction(IntroEnding ending = IntroEnding::ON_KEY);

// How long the last page waits when it goes on by itself, in seconds.
constexpr double INTRO_LAST_PAGE_SECONDS = 5;
