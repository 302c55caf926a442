#pragma once

// The main menu: the program's outer loop. Never returns; every way out ends the program.
[[noreturn]] void runMainMenu();
