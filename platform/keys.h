// Key codes as the program reads them: the character code, or 256 + the PC
// scan code for an extended key.
#pragma once

namespace keys {

constexpr int EXTENDED = 256;  // an extended key is EXTENDED + its scan code
constexpr int extended(int scanCode) { return EXTENDED + scanCode; }

constexpr int BACKSPACE = 8, TAB = 9, ENTER = 13, ESC = 27;
constexpr int CTRL_AT = extended(3);  // Ctrl+@, the NUL key
constexpr int SHIFT_TAB = extended(15);

constexpr int HOME = extended(71), UP = extended(72), PGUP = extended(73), LEFT = extended(75), RIGHT = extended(77);
constexpr int END = extended(79), DOWN = extended(80), PGDN = extended(81), INS = extended(82), DEL = extended(83);
constexpr int CTRL_LEFT = extended(115), CTRL_RIGHT = extended(116), CTRL_END = extended(117),
              CTRL_PGDN = extended(118);
constexpr int CTRL_HOME = extended(119), CTRL_PGUP = extended(132);
constexpr int CTRL_UP = extended(141), CTRL_DOWN = extended(145), CTRL_INS = extended(146), CTRL_DEL = extended(147);
constexpr int ALT_HOME = extended(151), ALT_UP = extended(152), ALT_PGUP = extended(153), ALT_LEFT = extended(155);
constexpr int ALT_RIGHT = extended(157), ALT_END = extended(159), ALT_DOWN = extended(160), ALT_PGDN = extended(161);
constexpr int ALT_INS = extended(162), ALT_DEL = extended(163);
constexpr int ALT_BACKSPACE = extended(14), ALT_ENTER = extended(28);

// F1..F10 and their Shift, Ctrl and Alt forms each run in one block of scan
// codes; F11 and F12 come later, in pairs.
constexpr int F1 = extended(59), F2 = F1 + 1, F3 = F1 + 2, F4 = F1 + 3, F5 = F1 + 4, F6 = F1 + 5, F7 = F1 + 6,
              F8 = F1 + 7, F9 = F1 + 8, F10 = F1 + 9;
constexpr int SHIFT_F1 = extended(84), CTRL_F1 = extended(94), ALT_F1 = extended(104);
constexpr int F11 = extended(133), F12 = extended(134), SHIFT_F11 = extended(135), SHIFT_F12 = extended(136);
constexpr int CTRL_F11 = extended(137), CTRL_F12 = extended(138), ALT_F11 = extended(139), ALT_F12 = extended(140);
// Fn (1..12) with no modifier, Shift, Ctrl or Alt.
constexpr int functionKey(int n) { return n <= 10 ? F1 + n - 1 : F11 + n - 11; }
constexpr int shiftFunctionKey(int n) { return n <= 10 ? SHIFT_F1 + n - 1 : SHIFT_F11 + n - 11; }
constexpr int ctrlFunctionKey(int n) { return n <= 10 ? CTRL_F1 + n - 1 : CTRL_F11 + n - 11; }
constexpr int altFunctionKey(int n) { return n <= 10 ? ALT_F1 + n - 1 : ALT_F11 + n - 11; }

// PC scan code of a letter key (the Alt+letter codes are 256 + this).
constexpr int letterScanCode(char letter) {
    constexpr int codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    char c = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
    return (c >= 'A' && c <= 'Z') ? codes[c - 'A'] : 0;
}
constexpr int alt(char letter) { return extended(letterScanCode(letter)); }
constexpr int ctrl(char letter) { return (letter & 0x1f); }

constexpr int ALT_A = alt('A'), ALT_B = alt('B'), ALT_C = alt('C'), ALT_D = alt('D'), ALT_E = alt('E'),
              ALT_F = alt('F'), ALT_G = alt('G'), ALT_H = alt('H'), ALT_I = alt('I'), ALT_J = alt('J'),
              ALT_K = alt('K'), ALT_L = alt('L'), ALT_M = alt('M'), ALT_N = alt('N'), ALT_O = alt('O'),
              ALT_P = alt('P'), ALT_Q = alt('Q'), ALT_R = alt('R'), ALT_S = alt('S'), ALT_T = alt('T'),
              ALT_U = alt('U'), ALT_V = alt('V'), ALT_W = alt('W'), ALT_X = alt('X'), ALT_Y = alt('Y'),
              ALT_Z = alt('Z');

// Alt with the digit keys 1..9, 0 and the two keys after them.
constexpr int ALT_1 = extended(120), ALT_0 = extended(129), ALT_MINUS = extended(130), ALT_EQUALS = extended(131);
constexpr int altDigit(char digit) { return digit == '0' ? ALT_0 : ALT_1 + (digit - '1'); }

}  // namespace keys
