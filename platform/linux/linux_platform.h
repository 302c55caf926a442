// The real Linux platform: the wall clock and the monotonic clock, the files
// of the current directory, the console, and (in their own files) the
// terminal, the serial ports and the speaker.
#pragma once

#include <time.h>

#include <memory>

#include "platform/backend.h"

class LinuxPlatform : public PlatformBackend {
public:
    LinuxPlatform();
    ~LinuxPlatform() override;

    void consoleWrite(const std::string& text, int attribute) override;
    void errorWrite(const std::string& text) override;
    void beginDisplay() override;
    void endDisplay() override;

    bool keyWaiting() override;
    int readKey() override;
    void flushKeyboard() override;

    bool mouseReset() override { return false; }
    void mouseShow() override {}
    void mouseHide() override {}
    void mouseState(int& x, int& y, int& buttons) override { x = y = buttons = 0; }
    int mousePressCount(int, int& x, int& y) override { return x = y = 0; }
    void mouseLimitsX(int, int) override {}
    void mouseLimitsY(int, int) override {}
    void mouseMotion(int& dx, int& dy) override { dx = dy = 0; }

    void tone(int frequencyHz, double ticks) override;
    void bell() override;

    uint32_t biosTicks() override;
    uint64_t monotonicTicks() override;
    void waitTick() override;
    double fineSeconds() override;
    dos::DosDate getDate() override;
    dos::DosTime getTime() override;

    DosFiles& files() override { return *files_; }
    std::string ownPath() override;
    int fileAttributes(const std::string& path) override;
    int setFileAttributes(const std::string& path, int attributes) override;
    std::unique_ptr<ComPort> openComPort(int port) override;
    void shutdown() override;

private:
    // Polls come at most once a millisecond, so no poll loop spins a core.
    void pollPause();
    void refresh();
    double monotonicNow() const;

    std::unique_ptr<DosFiles> files_;
    struct timespec start_;
    double startSecondsOfDay_ = 0;
    struct timespec lastPoll_ = {0, 0};
    bool displayOn_ = false;
    std::string lastFrame_;
};
