// The real terminal as the PC's text screen, through ncursesw: the
// alternate screen holds the program's 80 x 25 cells, and the shell's
// screen and cursor come back when it ends.
#pragma once

#include <cstdio>
#include <string>

#include "platform/dos.h"
#include "platform/linux/screen_diff.h"
#include "platform/linux/terminal_style.h"

struct CursorLook {
    int row = 1, col = 1;
    bool visible = true;
    int startLine = 6;  // the first scan line of an 8-line cell: 1..4 block, 5..7 underline
};

class Terminal {
public:
    Terminal() = default;
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Takes over the controlling terminal. False when there is none to draw
    // on, or when its type is unknown or cannot place the cursor: failure()
    // then says which, in one line.
    bool start();
    // The same on a given terminal (tests use a pseudo-terminal); a null
    // type means the one TERM names.
    bool start(FILE* in, FILE* out, const char* type);
    const std::string& failure() const { return failure_; }
    // Puts the shell's screen, cursor and terminal modes back.
    void stop();
    bool active() const { return screen_ != nullptr; }
    int inputFd() const { return inFd_; }
    int outputFd() const { return outFd_; }

    // Sends the cells that changed since the last call, and the cursor;
    // nothing at all when neither changed. A terminal smaller than 80 x 25
    // gets a one-line request instead.
    void show(const dos::VideoCell* cells, const CursorLook& cursor);
    // Whether the next show() draws whatever the cells hold: after a resize
    // or a stop, or before the first.
    bool mustRedraw() const;
    void bell();
    // Only the request for a larger window shows: nothing of the screen can be seen.
    bool tooSmall() const { return tooSmall_; }
    // xterm mouse reports on or off; false when the terminal has no mouse.
    bool enableMouse();
    void disableMouse();

    // From a signal handler or at exit: the bytes and terminal modes that
    // undo the full-screen state. Async-signal-safe; does nothing twice.
    static void emergencyRestore();
    // The same before the process stops, to be taken back after it goes on
    // (the next show() after SIGCONT). Async-signal-safe.
    static void emergencyLeave();

private:
    // Writes the run's cells into the library's screen; what reaches the
    // terminal is only what the run holds.
    void drawRun(const CellRun& run, const dos::VideoCell* cells);
    void showTooSmall();
    void setCursorMode(int mode);
    void prepareEmergencyBytes();
    static void sendEmergencyBytes();
    void sendRaw(const char* s);

    struct screen* screen_ = nullptr;
    FILE* tty_ = nullptr;  // /dev/tty, when standard input and output are not the terminal
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
    int inFd_ = -1, outFd_ = -1;
    ColourMode mode_ = ColourMode::MONO;
    dos::VideoCell shown_[dos::SCREEN_ROWS * dos::SCREEN_COLS];
    bool valid_ = false;     // shown_ is what the terminal shows
    uint8_t normal_ = 0x07;  // with no colours, the normal text of what is shown
    bool tooSmall_ = false;  // the request for a larger window is up
    int cursorMode_ = -1;    // 0 hidden, 1 underline, 2 block
    CursorLook cursor_;      // the cursor as last shown
    bool mouse_ = false;
    std::string failure_;
};
