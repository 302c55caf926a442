// The interface a platform backend implements. platform/dos.cpp forwards the
// DOS-model calls to the backend installed at start; the real Linux backend
// and the simulated one are the two implementations.
#pragma once

#include <memory>
#include <string>

#include "platform/comport.h"
#include "platform/dos.h"
#include "platform/files.h"

class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;

    // Video memory and cursor. Backends that show the screen refresh it from
    // video memory whenever the program polls or waits.
    dos::VideoCell* video() { return cells_; }
    virtual void setCursor(int row, int col) { cursorRow_ = row, cursorCol_ = col; }
    int cursorRow() const { return cursorRow_; }
    int cursorCol() const { return cursorCol_; }
    virtual void setCursorVisible(bool visible) { cursorVisible_ = visible; }
    bool cursorVisible() const { return cursorVisible_; }
    virtual void setCursorShape(int startLine, int endLine) { cursorStart_ = startLine, cursorEnd_ = endLine; }
    int cursorStart() const { return cursorStart_; }
    int cursorEnd() const { return cursorEnd_; }
    virtual void setBorder(int colour) { border_ = colour; }
    virtual void beginDisplay() {}
    virtual void endDisplay() {}
    virtual void consoleWrite(const std::string& text, int attribute) = 0;
    virtual void errorWrite(const std::string& text) = 0;

    // Keyboard
    virtual bool keyWaiting() = 0;
    virtual int readKey() = 0;
    virtual void flushKeyboard() = 0;

    // Mouse driver
    virtual bool mouseReset() = 0;
    virtual void mouseShow() = 0;
    virtual void mouseHide() = 0;
    virtual void mouseState(int& x, int& y, int& buttons) = 0;
    virtual int mousePressCount(int button, int& x, int& y) = 0;
    virtual void mouseLimitsX(int minX, int maxX) = 0;
    virtual void mouseLimitsY(int minY, int maxY) = 0;
    virtual void mouseMotion(int& dx, int& dy) = 0;

    // Speaker
    virtual void tone(int frequencyHz, double ticks) = 0;
    virtual void bell() = 0;

    // Time
    virtual uint32_t biosTicks() = 0;
    virtual uint64_t monotonicTicks() = 0;
    virtual void waitTick() = 0;
    virtual double fineSeconds() = 0;
    virtual dos::DosDate getDate() = 0;
    virtual dos::DosTime getTime() = 0;

    // Files
    virtual DosFiles& files() = 0;
    virtual std::string ownPath() = 0;
    virtual int fileAttributes(const std::string& path) = 0;
    virtual int setFileAttributes(const std::string& path, int attributes) = 0;

    // COM ports: the port, or raises 68 when it does not exist.
    virtual std::unique_ptr<ComPort> openComPort(int port) = 0;

    // Called on every way out of the program (exit, error, signal), before
    // the process or the simulated run ends.
    virtual void shutdown() {}
    // Kept for a signal's way out, which cannot build text.
    virtual void setSignalExitNote(const std::string& text) = 0;

protected:
    dos::VideoCell cells_[dos::SCREEN_ROWS * dos::SCREEN_COLS];
    int cursorRow_ = 1, cursorCol_ = 1;
    bool cursorVisible_ = true;
    int cursorStart_ = 6, cursorEnd_ = 7;
    int border_ = 0;
};

// Installs the backend every dos:: call goes to. The caller keeps ownership.
void installPlatform(PlatformBackend* backend);
PlatformBackend& platform();
