#include "platform/linux/linux_platform.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/linux/first_run.h"
#include "platform/linux/serial.h"

namespace {
double toSeconds(const timespec& t) { return t.tv_sec + t.tv_nsec / 1e9; }

double localSecondsOfDay() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    localtime_r(&now.tv_sec, &tm);
    return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + now.tv_nsec / 1e9;
}

void sleepSeconds(double seconds) {
    if (seconds <= 0) return;
    timespec t{static_cast<time_t>(seconds), static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
    while (nanosleep(&t, &t) != 0) {
    }
}
}  // namespace

LinuxPlatform::LinuxPlatform() {
    files_ = std::make_unique<DosFiles>(".", nullptr, [](time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm;
    });
    clock_gettime(CLOCK_MONOTONIC, &start_);
    startSecondsOfDay_ = localSecondsOfDay();
}

LinuxPlatform::~LinuxPlatform() = default;

double LinuxPlatform::monotonicNow() const {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return toSeconds(now) - toSeconds(start_);
}

void LinuxPlatform::pollPause() {
    refresh();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (toSeconds(now) - toSeconds(lastPoll_) < 0.001) {
        sleepSeconds(0.001);
        clock_gettime(CLOCK_MONOTONIC, &now);
    }
    lastPoll_ = now;
}

void LinuxPlatform::refresh() {
    if (!displayOn_) return;
    std::string frame;
    for (int r = 0; r < dos::SCREEN_ROWS; ++r) {
        for (int c = 0; c < dos::SCREEN_COLS; ++c) frame += cp437Glyph(cells_[r * dos::SCREEN_COLS + c].ch);
        frame += '\n';
    }
    if (frame == lastFrame_) return;
    lastFrame_ = frame;
    std::fwrite(frame.data(), 1, frame.size(), stdout);
    std::fflush(stdout);
}

void LinuxPlatform::consoleWrite(const std::string& text, int attribute) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour order to ANSI
    bool colour = isatty(STDOUT_FILENO);
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            if (colour) out += "\x1b[K\x1b[0m";
            out += '\n';
            continue;
        }
        if (colour && (out.empty() || out.back() == '\n')) {
            out += "\x1b[" + std::to_string(30 + ansi[attribute & 7]) + ";" + std::to_string(47 - 7 + ansi[(attribute >> 4) & 7]) + "m";
        }
        out += static_cast<unsigned char>(c) < 32 ? std::string(" ") : std::string(1, c);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void LinuxPlatform::errorWrite(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void LinuxPlatform::beginDisplay() { displayOn_ = true; }
void LinuxPlatform::endDisplay() { displayOn_ = false; }

bool LinuxPlatform::keyWaiting() {
    pollPause();
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

int LinuxPlatform::readKey() {
    refresh();
    unsigned char c;
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c == '\n' ? 13 : c;
        if (n == 0) sleepSeconds(0.05);  // end of input: nothing will come, but do not spin
    }
}

void LinuxPlatform::flushKeyboard() {
    while (keyWaiting()) {
        unsigned char c;
        if (::read(STDIN_FILENO, &c, 1) != 1) break;
    }
}

void LinuxPlatform::tone(int, double ticks) { sleepSeconds(ticks / dos::TICKS_PER_SECOND); }

void LinuxPlatform::bell() {
    std::fputc('\a', stdout);
    std::fflush(stdout);
}

uint32_t LinuxPlatform::biosTicks() {
    pollPause();
    return static_cast<uint32_t>(std::floor(localSecondsOfDay() * dos::TICKS_PER_SECOND));
}

uint64_t LinuxPlatform::monotonicTicks() {
    pollPause();
    return static_cast<uint64_t>(std::floor((startSecondsOfDay_ + monotonicNow()) * dos::TICKS_PER_SECOND));
}

void LinuxPlatform::waitTick() {
    refresh();
    double now = startSecondsOfDay_ + monotonicNow();
    double next = (std::floor(now * dos::TICKS_PER_SECOND) + 1) / dos::TICKS_PER_SECOND;
    sleepSeconds(next - now + 1e-6);
}

double LinuxPlatform::fineSeconds() { return monotonicNow(); }

dos::DosDate LinuxPlatform::getDate() {
    pollPause();
    time_t now = time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
}

dos::DosTime LinuxPlatform::getTime() {
    pollPause();
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    localtime_r(&now.tv_sec, &tm);
    return {tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

std::string LinuxPlatform::ownPath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    return std::string(buf, static_cast<size_t>(n));
}

int LinuxPlatform::fileAttributes(const std::string& path) {
    if (!path.empty() && path == ownPath()) return programArchiveAttribute(path);
    return files_->attributes(path);
}

int LinuxPlatform::setFileAttributes(const std::string& path, int attributes) {
    if (!path.empty() && path == ownPath()) return setProgramArchiveAttribute(path, attributes);
    return files_->attributes(path);  // only the program's own archive bit is modelled
}

std::unique_ptr<ComPort> LinuxPlatform::openComPort(int port) { return openLinuxComPort(port); }

void LinuxPlatform::shutdown() {
    files_->closeAll();
    endDisplay();
}
