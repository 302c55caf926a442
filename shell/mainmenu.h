#pragma once

// The main menu: the program's outer loop. Never returns; every way out ends the program.
[[noreturn]] void runMainMenu();

// Until `seconds` have passed or a key is waiting, shows the seconds left at
// the cursor (right-aligned in two places, cursor hidden); returns the key's
// code, or 0 when none came.
int countdownKeyWait(double seconds);
