#include "platform/linux/terminal_type.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

TerminalType lookUpTerminalType(const char* name, int fd) {
    // The lookup makes a description of its own and puts back whatever
    // description was current before.
    TERMINAL* before = cur_term;
    int status = 0;
    if (setupterm(name, fd, &status) != OK) {
        set_curterm(before);
        return TerminalType::UNKNOWN;
    }
    char* address = tigetstr(const_cast<char*>("cup"));
    bool addressable = address != nullptr && address != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    set_curterm(before);
    return addressable ? TerminalType::USABLE : TerminalType::NO_CURSOR_ADDRESSING;
}
