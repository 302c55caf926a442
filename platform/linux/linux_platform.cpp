#include "platform/linux/linux_platform.h"

#include "platform/runtime_error.h"

#include <langinfo.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/linux/emergency.h"
#include "platform/linux/first_run.h"
#include "platform/linux/port_reason.h"
#include "platform/linux/serial.h"
#include "platform/linux/terminal_style.h"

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

constexpr size_t TYPE_AHEAD = 64;  // keys beyond this are dropped, as a full BIOS buffer drops them

// The glyphs are UTF-8; without a UTF-8 character type the terminal library
// could not draw them.
void chooseCharacterType() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Every poll of a COM port (its modem status, its input) is a poll of the
// platform, paced like the others.
class PacedComPort : public ComPort {
public:
    PacedComPort(std::unique_ptr<ComPort> port, std::function<void()> pace)
        : port_(std::move(port)), pace_(std::move(pace)) {}
    void write(const std::string& bytes) override { port_->write(bytes); }
    std::string read() override {
        pace_();
        return port_->read();
    }
    int modemStatus() override {
        pace_();
        return port_->modemStatus();
    }
    void close() override { port_->close(); }

private:
    std::unique_ptr<ComPort> port_;
    std::function<void()> pace_;
};
}  // namespace

LinuxPlatform::LinuxPlatform() : pace_([this] { return tickNow(); }) {
    files_ = std::make_unique<DosFiles>(".", nullptr, [](time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm;
    });
    clock_gettime(CLOCK_MONOTONIC, &start_);
    startSecondsOfDay_ = localSecondsOfDay();
    chooseCharacterType();
    decoder_ = KeyDecoder(escDelayFromEnvironment(std::getenv("ESCDELAY")));
    installEmergencyHandlers({Terminal::emergencyRestore, Terminal::emergencyLeave});
}

LinuxPlatform::~LinuxPlatform() {
    endDisplay();
    removeEmergencyHandlers();
}

double LinuxPlatform::monotonicNow() const {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return toSeconds(now) - toSeconds(start_);
}

void LinuxPlatform::pollPause() {
    TickPace::Step step = pace_.step();
    if (step == TickPace::Step::GO_ON) return;
    refresh();
    if (step == TickPace::Step::LOOK || pace_.wait(inputEnded_ ? -1 : inputFd(), serialReplyFd)) pumpInput();
    else expireInput();  // the wait watched the terminal: nothing came
}

void LinuxPlatform::refresh() {
    if (displayOn_) terminal_.show(cells_, {cursorRow_, cursorCol_, cursorVisible_, cursorStart_});
}

void LinuxPlatform::consoleWrite(const std::string& text, int attribute) {
    static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // PC colour order to ANSI
    bool colour = isatty(STDOUT_FILENO);
    std::string out;
    std::string glyphs = consoleText(text);
    for (char c : glyphs) {
        if (c == '\n') {
            if (colour) out += "\x1b[K\x1b[0m";
            out += '\n';
            continue;
        }
        if (colour && (out.empty() || out.back() == '\n')) {
            out += "\x1b[" + std::to_string(30 + ansi[attribute & 7]) + ";" + std::to_string(40 + ansi[(attribute >> 4) & 7]) + "m";
        }
        out += c;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void LinuxPlatform::errorWrite(const std::string& text) {
    std::string out = consoleText(text);
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

void LinuxPlatform::beginDisplay() {
    std::fflush(stdout);
    displayOn_ = terminal_.start();
    if (!displayOn_) {
        // Without a terminal that can show the screen nobody could see it or
        // answer it; a program left waiting for keys that never come, or
        // drawing blind, helps no one.
        errorWrite("korvel: " + terminal_.failure() + "\n");
        throw ProgramExit{1};
    }
    refresh();
}

void LinuxPlatform::endDisplay() {
    if (!displayOn_) return;
    refresh();
    mouseOn_ = false;
    terminal_.stop();
    displayOn_ = false;
}

// ---- keyboard and mouse input ------------------------------------------------------

int LinuxPlatform::inputFd() const { return displayOn_ ? terminal_.inputFd() : STDIN_FILENO; }

void LinuxPlatform::pumpInput() {
    std::vector<InputEvent> events;
    double now = monotonicNow();
    int fd = inputFd();
    while (!inputEnded_ && fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) break;
        unsigned char buf[256];
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            // End of input (a closed pipe or a hung-up terminal): nothing more will come.
            inputEnded_ = n == 0 || (errno != EINTR && errno != EAGAIN);
            break;
        }
        for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i], now, events);
        if (n < static_cast<ssize_t>(sizeof buf)) break;
    }
    for (const auto& e : events) apply(e);
    expireInput();
}

void LinuxPlatform::expireInput() {
    std::vector<InputEvent> events;
    decoder_.expire(monotonicNow(), events);
    for (const auto& e : events) apply(e);
}

void LinuxPlatform::apply(const InputEvent& event) {
    if (event.kind == InputEvent::KEY) {
        if (keys_.size() < TYPE_AHEAD) keys_.push_back(event.code);
        return;
    }
    if (!mouseOn_) return;
    mouse_.moveToCell(event.row, event.col);
    if (event.kind == InputEvent::MOUSE_PRESS) mouse_.press(event.button);
    else if (event.kind == InputEvent::MOUSE_RELEASE) mouse_.release(event.button);
}

bool LinuxPlatform::keyWaiting() {
    pollPause();
    return !keys_.empty();
}

int LinuxPlatform::readKey() {
    for (;;) {
        refresh();
        pumpInput();
        if (!keys_.empty()) {
            int k = keys_.front();
            keys_.pop_front();
            return k;
        }
        // Sleep until input comes, or until a pending Esc is due.
        int timeout = 100;
        if (decoder_.pending())
            timeout = std::clamp(static_cast<int>(std::ceil((decoder_.deadline() - monotonicNow()) * 1000)), 1, 100);
        if (inputEnded_) {
            sleepSeconds(timeout / 1000.0);
            continue;
        }
        pollfd p{inputFd(), POLLIN, 0};
        ::poll(&p, 1, timeout);
    }
}

void LinuxPlatform::flushKeyboard() {
    pumpInput();  // mouse events in the pending input still count
    keys_.clear();
    decoder_.reset();
}

bool LinuxPlatform::mouseReset() {
    pollPause();
    mouseOn_ = displayOn_ && terminal_.enableMouse();
    mouse_.reset(320, 96);  // the driver starts in the middle of the screen
    return mouseOn_;
}

void LinuxPlatform::mouseShow() { mouse_.show(); }

void LinuxPlatform::mouseHide() { mouse_.hide(); }

void LinuxPlatform::mouseState(int& x, int& y, int& buttons) {
    pollPause();
    mouse_.state(x, y, buttons);
}

int LinuxPlatform::mousePressCount(int button, int& x, int& y) {
    pollPause();
    int n = mouse_.takePressCount(button, x, y);
    return mouseOn_ ? n : 0;
}

void LinuxPlatform::mouseLimitsX(int minX, int maxX) { mouse_.limitsX(minX, maxX); }

void LinuxPlatform::mouseLimitsY(int minY, int maxY) { mouse_.limitsY(minY, maxY); }

void LinuxPlatform::mouseMotion(int& dx, int& dy) {
    pollPause();
    mouse_.takeMotion(dx, dy);
}

// ---- speaker ------------------------------------------------------------------------

LinuxSpeaker& LinuxPlatform::speaker() {
    if (!speaker_) speaker_ = std::make_unique<LinuxSpeaker>(displayOn_ ? terminal_.outputFd() : STDOUT_FILENO);
    return *speaker_;
}

void LinuxPlatform::tone(int frequencyHz, double ticks) {
    refresh();
    double seconds = ticks / dos::TICKS_PER_SECOND;
    speaker().play(frequencyHz, seconds);
    sleepSeconds(seconds);  // the tone returns when it has sounded, heard or not
}

void LinuxPlatform::bell() {
    if (speaker().audible()) return;  // the tones themselves are heard
    if (displayOn_) {
        terminal_.bell();
    } else {
        std::fputc('\a', stdout);
        std::fflush(stdout);
    }
}

uint32_t LinuxPlatform::biosTicks() {
    pollPause();
    return static_cast<uint32_t>(std::floor(localSecondsOfDay() * dos::TICKS_PER_SECOND));
}

uint64_t LinuxPlatform::monotonicTicks() {
    pollPause();
    return static_cast<uint64_t>(tickNow());
}

double LinuxPlatform::tickNow() const { return (startSecondsOfDay_ + monotonicNow()) * dos::TICKS_PER_SECOND; }

void LinuxPlatform::waitTick() {
    refresh();
    // The wait watches the terminal, so what is typed meanwhile is taken as it comes.
    auto start = static_cast<uint64_t>(tickNow());
    while (static_cast<uint64_t>(tickNow()) == start)
        if (pace_.wait(inputEnded_ ? -1 : inputFd())) pumpInput();
    expireInput();
}

double LinuxPlatform::fineSeconds() {
    pace_.fineTiming();
    return monotonicNow();
}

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

std::unique_ptr<ComPort> LinuxPlatform::openComPort(int port) {
    std::unique_ptr<ComPort> com = openLinuxComPort(port);
    if (!com) return nullptr;
    return std::make_unique<PacedComPort>(std::move(com), [this] { pollPause(); });
}

void LinuxPlatform::setSignalExitNote(const std::string& text) { setEmergencyNote(consoleText(text)); }

void LinuxPlatform::shutdown() {
    files_->closeAll();
    endDisplay();
    // Why a COM port could not be had or hung up, now that the screen is the shell's again.
    std::string ports = portFailureReport();
    if (!ports.empty()) errorWrite(ports);
}
