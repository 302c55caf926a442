// Key codes as the program reads them: the character code, or 256 + the PC
// scan code for an extended key.
#pragma once

namespace keys {

constexpr int BACKSPACE = 8, TAB = 9, ENTER = 13, ESC = 27;
constexpr int SHIFT_TAB = 256 + 15;
constexpr int F1 = 256 + 59;  // F1..F10 are 315..324
constexpr int HOME = 256 + 71, UP = 256 + 72, PGUP = 256 + 73, LEFT = 256 + 75, RIGHT = 256 + 77;
constexpr int END = 256 + 79, DOWN = 256 + 80, PGDN = 256 + 81, INS = 256 + 82, DEL = 256 + 83;
constexpr int CTRL_LEFT = 256 + 115, CTRL_RIGHT = 256 + 116, CTRL_END = 256 + 117, CTRL_HOME = 256 + 119;

// PC scan code of a letter key (the Alt+letter codes are 256 + this).
constexpr int letterScanCode(char letter) {
    constexpr int codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    char c = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
    return (c >= 'A' && c <= 'Z') ? codes[c - 'A'] : 0;
}
constexpr int alt(char letter) { return 256 + letterScanCode(letter); }
constexpr int ctrl(char letter) { return (letter & 0x1f); }

}  // namespace keys
