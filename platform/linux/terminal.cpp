#include "platform/linux/terminal.h"

#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/emergency.h"
#include "platform/linux/terminal_type.h"

namespace {
// Any-motion reports, so that the driver's motion counters move without a button held.
constexpr const char* MOUSE_MOTION_ON = "\x1b[?1003h";
constexpr const char* MOUSE_ALL_OFF = "\x1b[?1003l\x1b[?1002l\x1b[?1006l\x1b[?1000l";

// What undoes the full-screen state, ready before any signal can need it.
char emergencyBytes[512];
size_t emergencyLength = 0;
int emergencyFd = -1;
struct termios emergencyModes;
volatile sig_atomic_t emergencyArmed = 0;

void appendEmergency(const char* s) {
    if (!s || s == reinterpret_cast<const char*>(-1)) return;
    size_t n = std::strlen(s);
    if (emergencyLength + n > sizeof emergencyBytes) return;
    // A run of bytes with its own length, not a C string.
    std::memcpy(emergencyBytes + emergencyLength, s, n);  // NOLINT(bugprone-not-null-terminated-result)
    emergencyLength += n;
}

const char* capability(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

}  // namespace

// Control strings of our own go straight to the terminal; the library
// writes its buffer out at the end of each update, so nothing interleaves.
void Terminal::sendRaw(const char* s) {
    if (!s || !out_) return;
    std::fputs(s, out_);
    std::fflush(out_);
}

Terminal::~Terminal() { stop(); }

bool Terminal::start() {
    if (screen_) return true;
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return start(stdin, stdout, nullptr);
    failure_ =
        "no terminal to show the screen on (standard input and output are not a terminal and there is no /dev/tty)";
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    FILE* tty = fdopen(fd, "r+");
    if (!tty) {
        ::close(fd);
        return false;
    }
    if (!start(tty, tty, nullptr)) {
        std::fclose(tty);
        return false;
    }
    tty_ = tty;
    return true;
}

bool Terminal::start(FILE* in, FILE* out, const char* type) {
    if (screen_) return true;
    std::fflush(stdout);
    failure_.clear();
    const char* name = type ? type : std::getenv("TERM");
    if (!name || !*name) {
        failure_ = "TERM is not set, so the terminal's type is unknown; set it to the type of your terminal";
        return false;
    }
    // Without cursor addressing nothing could be drawn where it belongs: the
    // program would run blind on a blank screen.
    TerminalType known = lookUpTerminalType(name, fileno(out));
    if (known == TerminalType::NO_CURSOR_ADDRESSING) {
        failure_ = std::string("the terminal type \"") + name +
                   "\" cannot place the cursor; korvel needs a full-screen terminal (set TERM to its type)";
        return false;
    }
    tcgetattr(fileno(in), &emergencyModes);
    emergencyFd = fileno(out);
    if (known == TerminalType::USABLE) screen_ = newterm(name, out, in);
    if (!screen_) {
        failure_ = std::string("the terminal type \"") + name +
                   "\" has no description here (no terminfo entry); set TERM to the type of your terminal";
        return false;
    }
    set_term(screen_);
    in_ = in;
    out_ = out;
    inFd_ = fileno(in);
    outFd_ = fileno(out);
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);
    intrflush(stdscr, FALSE);
    typeahead(-1);  // input is read by the backend, never by ncurses
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);

    mode_ = ColourMode::MONO;
    if (has_colors() && start_color() == OK) {
        if (COLORS >= 16 && COLOR_PAIRS >= pairCount(ColourMode::SIXTEEN))
            mode_ = ColourMode::SIXTEEN;
        else if (COLORS >= 8 && COLOR_PAIRS >= pairCount(ColourMode::EIGHT))
            mode_ = ColourMode::EIGHT;
    }
    if (mode_ != ColourMode::MONO) {
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
        for (int pair = 1; pair < pairCount(mode_); ++pair) {
            int fg, bg;
            pairColours(pair, mode_, fg, bg);
            init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
        }
    }
    prepareEmergencyBytes();
    terminalResumed = 0;
    valid_ = tooSmall_ = false;
    cursorMode_ = -1;
    mouse_ = false;
    return true;
}

void Terminal::prepareEmergencyBytes() {
    emergencyArmed = 0;
    emergencyLength = 0;
    appendEmergency(MOUSE_ALL_OFF);
    appendEmergency(capability("Se"));
    appendEmergency(capability("sgr0"));
    appendEmergency(capability("cnorm"));
    appendEmergency(capability("rmcup"));
    emergencyArmed = 1;
    static bool atExitRegistered = false;
    if (!atExitRegistered) {
        atExitRegistered = true;
        std::atexit(emergencyRestore);
    }
}

void Terminal::emergencyRestore() {
    if (!emergencyArmed) return;
    emergencyArmed = 0;
    sendEmergencyBytes();
}

void Terminal::emergencyLeave() {
    if (emergencyArmed) sendEmergencyBytes();
}

void Terminal::sendEmergencyBytes() {
    for (size_t done = 0; done < emergencyLength;) {
        ssize_t n = ::write(emergencyFd, emergencyBytes + done, emergencyLength - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    tcsetattr(emergencyFd, TCSANOW, &emergencyModes);
}

void Terminal::stop() {
    if (!screen_) return;
    disableMouse();
    sendRaw(capability("Se"));
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    emergencyArmed = 0;
    if (tty_) std::fclose(tty_);
    tty_ = nullptr;
    in_ = out_ = nullptr;
    inFd_ = outFd_ = -1;
}

void Terminal::drawRun(const CellRun& run, const dos::VideoCell* cells) {
    for (int col = run.col; col < run.col + run.length; ++col) {
        const dos::VideoCell& cell = cells[run.row * dos::SCREEN_COLS + col];
        CellStyle style =
            mode_ == ColourMode::MONO ? monoStyle(cell.attr, normal_, cell.ch) : cellStyle(cell.attr, mode_);
        attr_t attrs = A_NORMAL;
        if (style.bold) attrs |= A_BOLD;
        if (style.blink) attrs |= A_BLINK;
        if (style.reverse) attrs |= A_REVERSE;
        if (style.underline) attrs |= A_UNDERLINE;
        wchar_t text[2] = {static_cast<wchar_t>(cellGlyph(cell.ch)), L'\0'};
        cchar_t cc;
        setcchar(&cc, text, attrs, static_cast<short>(style.pair), nullptr);
        mvwadd_wch(stdscr, run.row, col, &cc);
    }
}

void Terminal::showTooSmall() {
    char text[120];
    std::snprintf(text, sizeof text, "Please enlarge the window to 80 x 25 (it is %d x %d)", COLS, LINES);
    // The request in a form that fits: the long one, else the short one.
    const char* shown = static_cast<int>(std::strlen(text)) <= COLS ? text : "Please enlarge to 80 x 25";
    werase(stdscr);
    mvwaddnstr(stdscr, 0, 0, shown, COLS);
    setCursorMode(0);
    wnoutrefresh(stdscr);
    doupdate();
}

void Terminal::setCursorMode(int mode) {
    if (mode == cursorMode_) return;
    cursorMode_ = mode;
    if (mode == 0) {
        curs_set(0);
        return;
    }
    // A blinking block or underline where the terminal can set the shape.
    if (const char* shape = capability("Ss")) {
        sendRaw(tiparm(shape, mode == 2 ? 1 : 3));
        curs_set(1);
    } else {
        curs_set(mode == 2 ? 2 : 1);
    }
}

bool Terminal::mustRedraw() const { return screen_ && (terminalResumed || terminalResized || !valid_); }

void Terminal::show(const dos::VideoCell* cells, const CursorLook& cursor) {
    if (!screen_) return;
    if (terminalResumed) {
        // Back after a stop: the library takes the terminal again (its modes,
        // the alternate screen) and everything is drawn anew.
        terminalResumed = 0;
        endwin();
        valid_ = false;
        cursorMode_ = -1;
        clearok(curscr, TRUE);
        if (mouse_) sendRaw(MOUSE_MOTION_ON);
    }
    if (terminalResized) {
        terminalResized = 0;
        struct winsize size;
        if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
            resize_term(size.ws_row, size.ws_col);
        valid_ = false;
        clearok(curscr, TRUE);
    }
    if (LINES < dos::SCREEN_ROWS || COLS < dos::SCREEN_COLS) {
        if (!tooSmall_ || !valid_) showTooSmall();
        tooSmall_ = valid_ = true;
        return;
    }
    if (tooSmall_) {
        tooSmall_ = valid_ = false;
        clearok(curscr, TRUE);
    }
    bool cursorChanged = cursor.row != cursor_.row || cursor.col != cursor_.col || cursor.visible != cursor_.visible ||
                         cursor.startLine != cursor_.startLine;
    std::vector<CellRun> runs;
    // With no colours a cell's look depends on the screen's normal text, so
    // a new normal redraws every cell (the library sends only what changed).
    if (mode_ == ColourMode::MONO) {
        uint8_t normal = normalAttribute(cells);
        if (normal != normal_) valid_ = false;
        normal_ = normal;
    }
    if (valid_) {
        runs = changedRuns(shown_, cells);
        if (runs.empty() && !cursorChanged) return;  // nothing to send: a poll costs no output
    } else {
        werase(stdscr);
        for (int row = 0; row < dos::SCREEN_ROWS; ++row) runs.push_back({row, 0, dos::SCREEN_COLS});
    }
    for (const CellRun& run : runs) drawRun(run, cells);
    std::memcpy(shown_, cells, sizeof shown_);
    valid_ = true;
    cursor_ = cursor;
    bool onScreen =
        cursor.row >= 1 && cursor.row <= dos::SCREEN_ROWS && cursor.col >= 1 && cursor.col <= dos::SCREEN_COLS;
    setCursorMode(cursor.visible && onScreen ? (cursor.startLine <= 4 ? 2 : 1) : 0);
    if (onScreen) wmove(stdscr, cursor.row - 1, cursor.col - 1);
    wnoutrefresh(stdscr);
    doupdate();
}

void Terminal::bell() {
    if (screen_) beep();
}

bool Terminal::enableMouse() {
    if (!screen_) return false;
    if (!mouse_) {
        mmask_t got = mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
        mouse_ = got != 0 && has_mouse();
        if (mouse_) sendRaw(MOUSE_MOTION_ON);
    }
    return mouse_;
}

void Terminal::disableMouse() {
    if (!screen_ || !mouse_) return;
    mousemask(0, nullptr);
    sendRaw(MOUSE_ALL_OFF);
    mouse_ = false;
}
