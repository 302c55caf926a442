#include "platform/linux/linux_platform.h"

#include "base/runtime_error.h"

#include <langinfo.h>
#include <limits.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "line/realtime_line.h"
#include "platform/call_command/call_command.h"
#include "platform/cp437.h"
#include "platform/history/history_outlet.h"
#include "platform/linux/com_mapping.h"
#include "platform/linux/emergency.h"
#include "platform/linux/first_run.h"
#include "platform/linux/ncid_history.h"
#include "platform/linux/port_reason.h"
#include "platform/linux/serial.h"
#include "platform/linux/terminal_style.h"
#include "platform/mqtt/mqtt_link.h"
#include "platform/ncid/ncid_outlet.h"
#include "platform/settings/korvel_conf.h"
#include "platform/web/web_outlet.h"

namespace {
double toSeconds(const timespec& t) { return t.tv_sec + t.tv_nsec / 1e9; }

double localSecondsOfDay() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm tm{};
    localtime_r(&now.tv_sec, &tm);
    return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + now.tv_nsec / 1e9;
}

// How long the end of the program waits at most for the outlets (the
// broker) to take their last messages.
constexpr double OUTLET_GRACE_SECONDS = 2.0;
// No block is longer, so that no limit ever overflows the clock's fields.
constexpr double LONGEST_BLOCK_SECONDS = 86400;
// An idle loop whose input has ended looks at the time this often.
constexpr double IDLE_WITHOUT_INPUT_SECONDS = 1;
// A change of the ring indicator that comes between two of the driver's
// waits is told by the driver's count of changes, where it keeps one; where
// it keeps none, or in the instant before a wait enters the driver, it is
// not, so the status is read again this often while the driver is waited
// on, and such a change is seen late instead of never.
constexpr double DRIVER_WATCH_RECHECK_SECONDS = 0.5;

// What a command from outside makes readable, for every block to end on:
// the platform's one wake-up of that kind (-1 for none).
int commandWake = -1;

// A block in poll() on the descriptors, on the wake-up of a command from
// outside, on the outlets' news (`newsFd`, -1 for none; `newsCame` says
// whether it ended the block) and, until the way out has begun, on the pipe
// that a signal asking the run to end makes readable: at most `seconds`, or
// with no limit below 0. A command's wake-up is taken here; the command
// waits in its inbox.
int blockInPoll(pollfd* fds, int count, double seconds, bool watchEnd, int newsFd, bool& newsCame) {
    pollfd all[6];
    int n = 0;
    for (; n < count && n < 3; ++n) all[n] = fds[n];
    int wake = commandWake >= 0 ? n : -1;
    if (wake >= 0) all[n++] = {commandWake, POLLIN, 0};
    int end = watchEnd ? endRequestFd() : -1;
    if (end >= 0) all[n++] = {end, POLLIN, 0};
    int news = -1;
    if (newsFd >= 0) news = n, all[n++] = {newsFd, POLLIN, 0};
    int got =
        seconds < 0 ? ::ppoll(all, static_cast<nfds_t>(n), nullptr, nullptr) : TickPace::blockInPoll(all, n, seconds);
    for (int i = 0; i < count && i < 3; ++i) fds[i].revents = all[i].revents;
    newsCame = got > 0 && news >= 0 && (all[news].revents & POLLIN);
    if (wake >= 0 && (all[wake].revents & POLLIN)) {
        uint64_t posted;
        (void)!::read(commandWake, &posted, sizeof posted);
    }
    return got;
}

// Each line of a report, without its line end.
void forEachLine(const std::string& text, const std::function<void(const std::string&)>& take) {
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        take(text.substr(at, end - at));
        at = end + 1;
    }
}

// The glyphs are UTF-8; without a UTF-8 character type the terminal library
// could not draw them.
void chooseCharacterType() {
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

LinuxPlatform::LinuxPlatform()
    : pace_([this] { return tickNow(); },
            [this](pollfd* fds, int count, double seconds) { return block(fds, count, seconds); }) {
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
    // The wake-up lives as long as the inbox, which an outlet's thread may
    // hold past the platform's end.
    commandWakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    commandWake = commandWakeFd_;
    if (commandWakeFd_ >= 0) {
        auto fd = std::shared_ptr<int>(new int(commandWakeFd_), [](int* f) {
            ::close(*f);
            delete f;
        });
        commands_->setWake([fd] {
            uint64_t one = 1;
            (void)!::write(*fd, &one, sizeof one);
        });
    }
}

LinuxPlatform::~LinuxPlatform() {
    // Without a shutdown (a platform of a test) the outlets end at once.
    feed_.finish(0);
    endDisplay();
    removeEmergencyHandlers();
    // No block of this platform's watches its wake-up any more; the inbox
    // closes it when the last that holds it lets go.
    if (commandWake == commandWakeFd_) commandWake = -1;
}

void LinuxPlatform::setHeadless(bool headless) {
    headless_ = headless;
    // Standard input is not read: it is not a keyboard.
    if (headless) inputEnded_ = true;
}

double LinuxPlatform::monotonicNow() const {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return toSeconds(now) - toSeconds(start_);
}

int LinuxPlatform::block(pollfd* fds, int count, double seconds) {
    bool newsCame = false;
    int got = blockInPoll(fds, count, seconds, !endTaken_, feed_.newsFd(), newsCame);
    if (newsCame) {
        tendOutlets();
        refresh();
    }
    return got;
}

void LinuxPlatform::endIfAsked() {
    if (endTaken_ || endRequested() == 0) return;
    endTaken_ = true;
    // Stopping begins now: the service manager need not wait for the way out.
    service_.stopping();
    // Unwinds to the program's way out, which says what it has to say;
    // the shutdown then writes the report and ends as the signal would.
    throw ProgramExit{128 + endRequested()};
}

void LinuxPlatform::pollWait() {
    endIfAsked();
    TickPace::Step step = pace_.step();
    if (step == TickPace::Step::GO_ON) return;
    tendOutlets();
    refresh();
    if (step == TickPace::Step::LOOK || pace_.wait(inputEnded_ ? -1 : inputFd(), serialReplyFd))
        pumpInput();
    else
        expireInput();  // the wait watched the terminal: nothing came
    takeCommands();
}

bool LinuxPlatform::takeCommands() {
    if (!commands_->waiting()) return false;
    for (dos::Command& command : commands_->take()) {
        if (monitoring_) {
            machine().commands.push(std::move(command));
            continue;
        }
        // In the menus no command can act, and none waits for monitoring.
        if (!(displayOn_ && isatty(STDERR_FILENO)))
            writeUtf8Error(service_.errorLine(dos::NoticeLevel::WARNING, refusedWhileNotMonitoring(command)));
    }
    return true;
}

void LinuxPlatform::refresh() {
    DosMachine& m = machine();
    if (!displayOn_) return;
    // A new count is shown at once; the program's own changes of row 25
    // touch the screen anyway.
    if (linesKeptForEnd() != countDrawn_) m.screenTouched = true;
    // Untouched since the last showing, the screen is as shown; the
    // comparison of every cell is spared.
    if (!m.screenTouched && !terminal_.mustRedraw()) return;
    m.screenTouched = false;
    const CursorState& c = m.cursor;
    terminal_.show(withNoticeCount(m.video), {c.row, c.col, c.visible, c.startLine});
}

// The count goes where the program shows nothing: row 25 all blank (the
// monitoring screen's and the menus' last row, unless a line of their own
// is there). It is shown, never written into video memory, so the program
// never reads it back.
const dos::VideoCell* LinuxPlatform::withNoticeCount(const dos::VideoCell* video) {
    size_t kept = linesKeptForEnd();
    countDrawn_ = kept;
    if (kept == 0) return video;
    const dos::VideoCell* row = video + (dos::SCREEN_ROWS - 1) * dos::SCREEN_COLS;
    for (int col = 0; col < dos::SCREEN_COLS; ++col)
        if (row[col].ch != ' ' && row[col].ch != 0) return video;
    std::copy(video, video + dos::SCREEN_ROWS * dos::SCREEN_COLS, withCount_);
    std::string text = std::to_string(kept) + (kept == 1 ? " notice" : " notices") + ": see the end";
    dos::VideoCell* out = withCount_ + (dos::SCREEN_ROWS - 1) * dos::SCREEN_COLS;
    size_t start = (dos::SCREEN_COLS - text.size()) / 2;
    for (size_t i = 0; i < text.size(); ++i) out[start + i].ch = static_cast<uint8_t>(text[i]);
    return withCount_;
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
            out += "\x1b[" + std::to_string(30 + ansi[attribute & 7]) + ";" +
                   std::to_string(40 + ansi[(attribute >> 4) & 7]) + "m";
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
    // The program's run begins: from here its waits see a signal that asks
    // the run to end, and end it by the program's way out.
    endInOrderOnSignal(ORDERLY_END_GRACE_SECONDS);
    std::fflush(stdout);
    // A simulated line that cannot run is said before the screen covers
    // the message; the program would otherwise wait at a missing port.
    for (int port = 1; port <= 4; ++port) {
        ComTarget set = comSetting(port);
        if (set.kind != ComTarget::SIM) continue;
        if (std::string problem = simLineProblem(set.path, port); !problem.empty()) {
            errorWrite(problem + "\n");
            keptForEnd_.clear();
            throw ProgramExit{1};
        }
    }
    // The web page shows the line from the run's start, monitoring or not.
    web();
    if (headless_) return;
    displayOn_ = terminal_.start();
    if (!displayOn_) {
        // Without a terminal that can show the screen nobody could see it or
        // answer it; a program left waiting for keys that never come, or
        // drawing blind, helps no one.
        errorWrite("korvel: " + terminal_.failure() + "\n");
        keptForEnd_.clear();  // a program that could not start says only why
        throw ProgramExit{1};
    }
    refresh();
}

void LinuxPlatform::endDisplay() {
    if (!displayOn_) return;
    refresh();
    machine().mouseInstalled = false;  // the terminal's mouse reports end with the display
    terminal_.stop();
    displayOn_ = false;
}

// ---- keyboard and mouse input ------------------------------------------------------

int LinuxPlatform::inputFd() const { return displayOn_ ? terminal_.inputFd() : STDIN_FILENO; }

bool LinuxPlatform::pumpInput() {
    std::vector<InputEvent> events;
    bool came = false;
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
        came = true;
        for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i], now, events);
        if (n < static_cast<ssize_t>(sizeof buf)) break;
    }
    for (const auto& e : events) apply(e);
    bool commanded = takeCommands();
    return expireInput() || came || commanded;
}

bool LinuxPlatform::expireInput() {
    std::vector<InputEvent> events;
    decoder_.expire(monotonicNow(), events);
    for (const auto& e : events) apply(e);
    return !events.empty();
}

void LinuxPlatform::apply(const InputEvent& event) {
    DosMachine& m = machine();
    // While the window is too small to show the screen, keys and clicks
    // would act on what nobody can see: they are dropped.
    if (displayOn_ && terminal_.tooSmall() && event.kind != InputEvent::MOUSE_MOVE) return;
    switch (event.kind) {
    case InputEvent::KEY: m.typeAhead.push(event.code); return;
    case InputEvent::MOUSE_PRESS:
        m.pointerAt(event.row, event.col);
        m.buttonDown(event.button);
        return;
    case InputEvent::MOUSE_RELEASE:
        m.pointerAt(event.row, event.col);
        m.buttonUp(event.button);
        return;
    case InputEvent::MOUSE_MOVE: m.pointerAt(event.row, event.col); return;
    }
}

void LinuxPlatform::waitForInput() { idleUntil(dos::NO_DEADLINE); }

void LinuxPlatform::idleUntil(uint64_t tick) {
    endIfAsked();
    tendOutlets();
    refresh();
    if (pumpInput() || !machine().typeAhead.empty()) return;
    // One block: until input comes, a pending Esc is due or the tick.
    double seconds = -1;
    if (tick != dos::NO_DEADLINE)
        seconds = std::max(0.0, (static_cast<double>(tick) - tickNow()) / dos::TICKS_PER_SECOND);
    if (decoder_.pending()) {
        double due = std::max(0.0, decoder_.deadline() - monotonicNow());
        seconds = seconds < 0 ? due : std::min(seconds, due);
    }
    if (seconds == 0) {
        expireInput();
        return;
    }
    pollfd p{inputFd(), POLLIN, 0};
    int watched = inputEnded_ || p.fd < 0 ? 0 : 1;
    // With the input at its end nothing can come but the time.
    if (!watched && seconds < 0) seconds = IDLE_WITHOUT_INPUT_SECONDS;
    // Past the boundary by a microsecond, so that the tick has surely come.
    block(&p, watched, seconds < 0 ? -1 : std::min(seconds, LONGEST_BLOCK_SECONDS) + 1e-6);
    if (watched && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p.revents & POLLIN)) inputEnded_ = true;
    pumpInput();
    pace_.restart();
    endIfAsked();
}

bool LinuxPlatform::waitRing(ComPort& port, bool ringOn, uint64_t untilTick, uint64_t* clockRead,
                             std::string* received) {
    tendOutlets();
    refresh();
    for (;;) {
        endIfAsked();
        // Whatever the program polls next is answered at once.
        pace_.restart();
        bool changed = ((port.modemStatus() & dos::MODEM_RI) != 0) != ringOn;
        // The modem's bytes are taken with the status, as the loop's read of it would find them.
        std::string got = received ? port.read() : "";
        // The clock is read after the status, as the tick the change came in.
        double now = tickNow();
        if (clockRead) *clockRead = static_cast<uint64_t>(now);
        if (received) *received += got;
        if (changed) return true;
        if (static_cast<uint64_t>(now) >= untilTick || !got.empty()) return false;
        ComPort::Watch watch = port.watchRing(ringOn);
        ComPort::Watch input = received ? port.watchInput() : ComPort::Watch{true, -1, -1};
        // Where the device cannot tell, the status is read at each tick.
        double limit = watch.known && input.known ? static_cast<double>(untilTick) : std::floor(now) + 1;
        double seconds = (std::min(limit, static_cast<double>(untilTick)) - now) / dos::TICKS_PER_SECOND;
        for (const ComPort::Watch& w : {watch, input})
            if (w.known && w.dueMicros >= 0) seconds = std::min(seconds, w.dueMicros / 1e6);
        if (watch.fd >= 0) seconds = std::min(seconds, DRIVER_WATCH_RECHECK_SECONDS);
        seconds = std::min(seconds, LONGEST_BLOCK_SECONDS);
        pollfd fds[3];
        int count = 0, terminal = -1, device = -1;
        if (!inputEnded_ && inputFd() >= 0) terminal = count, fds[count++] = {inputFd(), POLLIN, 0};
        if (watch.fd >= 0) device = count, fds[count++] = {watch.fd, POLLIN, 0};
        // A byte, or a device gone: the next pass's read finds out which.
        if (input.fd >= 0) fds[count++] = {input.fd, POLLIN, 0};
        block(fds, count, std::max(0.0, seconds) + 1e-6);
        if (device >= 0 && (fds[device].revents & POLLIN)) port.ringWatchTaken();
        if (terminal >= 0 && fds[terminal].revents)
            pumpInput();
        else
            expireInput();
    }
}

void LinuxPlatform::quietPause(ComPort* port, long step, uint64_t untilTick, unsigned watchFor) {
    endIfAsked();
    const uint64_t start = monotonicTicks();
    const auto longest = static_cast<uint64_t>(LONGEST_BLOCK_SECONDS * dos::TICKS_PER_SECOND);
    uint64_t end = pauseEndAtOrPast(start, step, std::min(untilTick, start + longest));
    tendOutlets();
    refresh();
    // With input already there the first pause is the only one.
    bool quiet = port && watchFor != 0 && !pumpInput() && machine().typeAhead.empty() && machine().commands.empty();
    while (quiet && static_cast<uint64_t>(tickNow()) < end) {
        // What tells of the device's news; only a device that tells of all
        // that is watched lets the pauses be slept through.
        const ComPort::Watch nothing{true, -1, -1};
        ComPort::Watch bytes = watchFor & dos::QUIET_FOR_BYTES ? port->watchInput() : nothing;
        ComPort::Watch ring = nothing;
        if (watchFor & dos::QUIET_FOR_RING) {
            if (port->modemStatus() & dos::MODEM_RI) break;
            ring = port->watchRing(false);
        }
        if (!bytes.known || !ring.known || bytes.dueMicros == 0 || ring.dueMicros == 0) break;
        // Until the last pause's end, or what may bring news before it: a
        // simulated line's next event, a lone Esc's time, the watchdog's
        // ping, the next look at the status beside a driver's wait.
        double now = tickNow();
        double limit = static_cast<double>(end);
        for (long long due : {bytes.dueMicros, ring.dueMicros})
            if (due > 0) limit = std::min(limit, now + static_cast<double>(due) / 1e6 * dos::TICKS_PER_SECOND);
        if (ring.fd >= 0) limit = std::min(limit, now + DRIVER_WATCH_RECHECK_SECONDS * dos::TICKS_PER_SECOND);
        if (decoder_.pending())
            limit = std::min(limit, now + (decoder_.deadline() - monotonicNow()) * dos::TICKS_PER_SECOND);
        if (double due = service_.aliveDue(); due >= 0)
            limit = std::min(limit, now + (due - monotonicNow()) * dos::TICKS_PER_SECOND);
        if (limit > now) {
            pollfd fds[3];
            int count = 0, terminal = -1, device = -1, driver = -1;
            if (!inputEnded_ && inputFd() >= 0) terminal = count, fds[count++] = {inputFd(), POLLIN, 0};
            if (bytes.fd >= 0) device = count, fds[count++] = {bytes.fd, POLLIN, 0};
            if (ring.fd >= 0) driver = count, fds[count++] = {ring.fd, POLLIN, 0};
            double seconds = std::min((limit - now) / dos::TICKS_PER_SECOND, LONGEST_BLOCK_SECONDS);
            block(fds, count, seconds + 1e-6);
            endIfAsked();
            // An outlet's news (a command, or a line about one) ends the sleep.
            tendOutlets();
            if (takeCommands()) break;
            // A byte, or a device gone: the next read finds out which.
            if (device >= 0 && fds[device].revents) break;
            // The driver told of a change: the status, read next, says which.
            if (driver >= 0 && (fds[driver].revents & POLLIN)) port->ringWatchTaken();
            if (terminal >= 0 && fds[terminal].revents && pumpInput()) break;
        }
        if (expireInput()) break;
        refresh();  // a resized or continued terminal is drawn again
        if (double due = service_.aliveDue(); due >= 0 && due <= monotonicNow()) break;
    }
    // To the end of the pause in which the news came.
    end = std::min(end, pauseEndPast(start, step, monotonicTicks()));
    waitUntilTick(end);
    pace_.restart();
}

void LinuxPlatform::flushInput() {
    pumpInput();  // mouse events in the pending input still count
    decoder_.reset();
}

bool LinuxPlatform::mouseAvailable() { return displayOn_ && terminal_.enableMouse(); }

// ---- speaker ------------------------------------------------------------------------

LinuxSpeaker& LinuxPlatform::speaker() {
    if (!speaker_) speaker_ = std::make_unique<LinuxSpeaker>(displayOn_ ? terminal_.outputFd() : STDOUT_FILENO);
    return *speaker_;
}

void LinuxPlatform::tone(int frequencyHz, double ticks) {
    refresh();
    double seconds = ticks / dos::TICKS_PER_SECOND;
    bool sounding = !headless_ && speaker().play(frequencyHz, seconds);
    // The tone returns when it has sounded, heard or not; one that no
    // device sounds and that is shorter than a frame is timed as the fine
    // counter's pauses are, ahead of the clock.
    if (!sounding && pace_.takeAhead(seconds)) return;
    seconds += pace_.settle();
    for (double end = monotonicNow() + seconds, left = seconds; left > 0; left = end - monotonicNow()) {
        endIfAsked();
        block(nullptr, 0, left);
    }
}

void LinuxPlatform::bell() {
    if (headless_) return;
    if (speaker().audible()) return;  // the tones themselves are heard
    if (displayOn_) {
        terminal_.bell();
    } else {
        std::fputc('\a', stdout);
        std::fflush(stdout);
    }
}

uint32_t LinuxPlatform::biosTicks() {
    return static_cast<uint32_t>(std::floor(localSecondsOfDay() * dos::TICKS_PER_SECOND));
}

uint64_t LinuxPlatform::monotonicTicks() { return static_cast<uint64_t>(tickNow()); }

double LinuxPlatform::tickNow() const { return (startSecondsOfDay_ + monotonicNow()) * dos::TICKS_PER_SECOND; }

void LinuxPlatform::waitUntilTick(uint64_t tick) {
    endIfAsked();
    tendOutlets();
    refresh();
    // One block to the boundary. It watches the terminal, so what is typed
    // meanwhile is taken as it comes, and then the wait goes on.
    while (static_cast<uint64_t>(tickNow()) < tick) {
        endIfAsked();
        if (pace_.waitUntil(static_cast<long long>(tick), inputEnded_ ? -1 : inputFd(), serialReplyFd)) pumpInput();
    }
    expireInput();
}

double LinuxPlatform::fineSeconds() {
    pace_.fineTiming();
    return monotonicNow() + pace_.fineAhead();
}

dos::DosDate LinuxPlatform::getDate() {
    time_t now = time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday};
}

dos::DosTime LinuxPlatform::getTime() {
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

int LinuxPlatform::programArchiveBit() {
    int attributes = programArchiveAttribute(ownPath());
    return attributes < 0 ? -1 : (attributes & dos::ATTR_ARCHIVE) != 0;
}

bool LinuxPlatform::keepProgramArchiveBit(bool set) {
    std::string why;
    if (setProgramArchiveAttribute(ownPath(), set ? dos::ATTR_ARCHIVE : 0, &why) >= 0) return true;
    noteAtEnd(dos::NoticeLevel::WARNING,
              "korvel: " + why + "; the introduction is not shown at the first run (korvel /INTRO shows it)");
    return false;
}

std::unique_ptr<ComPort> openMachineComPort(int port, std::string& problem) {
    ComTarget target = comTarget(port);
    if (target.kind == ComTarget::SIM) return openSimLinePort(target.path, port, problem, korvelConf().simLineLog);
    PortFailure why;
    return openLinuxComPortWithReason(port, target, why);
}

std::unique_ptr<ComPort> LinuxPlatform::openComPort(int port) {
    std::string problem;
    std::unique_ptr<ComPort> opened = openMachineComPort(port, problem);
    if (!problem.empty()) errorWrite(problem + "\n");
    const std::string& log = korvelConf().wordsLog;
    if (!opened || log.empty()) return opened;
    if (!wordsLog_) wordsLog_ = std::make_shared<WordsLog>(log);
    return loggedComPort(std::move(opened), wordsLog_, port);
}

std::string LinuxPlatform::comTrouble(int port) { return portTroubleLine(port); }

std::string LinuxPlatform::comFailure(int port) {
    ComTarget target = comTarget(port);
    if (target.kind == ComTarget::NONE)
        return "COM" + std::to_string(port) + " has no device: the machine has no such serial port, and [ports] COM" +
               std::to_string(port) + " names none";
    if (target.kind == ComTarget::SIM)
        return "COM" + std::to_string(port) + " is sim:" + target.path + ": no modem there now";
    return portMissingLine(port);
}

std::string LinuxPlatform::comDevice(int port) {
    ComTarget target = comTarget(port);
    if (target.kind == ComTarget::SIM) return "sim:" + target.path;
    return target.path;
}

void LinuxPlatform::setSignalExitNote(const std::string& text) { setEmergencyNote(consoleText(text)); }

// Each outlet of a call, in the order a call reaches them: one line each.
void LinuxPlatform::buildOutlets(Feed& feed) {
    feed.subscribe(callCommandOutlet());
    const dos::MachineSettings& m = korvelConf().machine;
    MqttExtras extras;
    extras.screening = m.screening.mode != dos::ScreeningMode::OFF && m.line.callerId;
    feed.subscribe(mqttOutlet(korvelConf().mqtt, extras, commands_));
    feed.subscribe(historyOutlet(korvelConf().history));
    // The NCID clients are sent the history's calls, read from its file.
    feed.subscribe(ncidOutlet(korvelConf(), ncidHistory(korvelConf().history)));
    feed.subscribe(web());
}

// The web page, served once the program's run begins (a command such as
// --block begins none, and serves none) or the feed is first used. What
// keeps it from being served is said at once and again at the end.
std::shared_ptr<WebOutlet> LinuxPlatform::web() {
    if (!webOpened_) {
        webOpened_ = true;
        const LoadedConf& loaded = installedConf();
        WebPlaces places{loaded.file, configurationInUse(loaded.conf.machine.files.configuration),
                         loaded.conf.history.database};
        web_ = WebOutlet::open(loaded.conf.web, places, webProblem_);
        if (!webProblem_.empty()) writeUtf8Error(service_.errorLine(dos::NoticeLevel::WARNING, webProblem_));
    }
    return web_;
}

void LinuxPlatform::serviceStatus(const std::string& line) {
    service_.status(line);
    if (web_) web_->status(line);
}

FeedTime LinuxPlatform::feedTime() const {
    timespec mono, wall;
    clock_gettime(CLOCK_MONOTONIC, &mono);
    clock_gettime(CLOCK_REALTIME, &wall);
    std::tm tm{};
    localtime_r(&wall.tv_sec, &tm);
    return {mono.tv_sec * 1000000LL + mono.tv_nsec / 1000, wall.tv_sec * 1000000LL + wall.tv_nsec / 1000,
            static_cast<int32_t>(tm.tm_gmtoff)};
}

bool LinuxPlatform::errorOutputOnScreen() const { return displayOn_ && isatty(STDERR_FILENO); }

// Standard error written over the screen would spoil it: while the screen
// is on the terminal that standard error goes to, what the outlets say
// waits for the end of the run.
void LinuxPlatform::tendOutlets() {
    for (const OutletNotice& notice : feed_.tendNotices()) {
        std::string written = service_.errorLine(notice.level, notice.line);
        if (errorOutputOnScreen())
            keepForEnd(notice.line, written);
        else
            writeUtf8Error(written);
    }
}

void LinuxPlatform::keepForEnd(const std::string& said, const std::string& written) {
    for (const KeptLine& kept : keptForEnd_)
        if (kept.said == said) return;
    keptForEnd_.push_back({said, written});
}

// The outlets' lines are UTF-8 already (a command's path, a host's name):
// they go out as they are, where the program's own text is code page 437.
void LinuxPlatform::writeUtf8Error(const std::string& text) {
    if (text.empty()) return;
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void LinuxPlatform::noteAtEnd(dos::NoticeLevel level, const std::string& line) {
    if (std::find(notesNoted_.begin(), notesNoted_.end(), line) != notesNoted_.end()) return;
    notesNoted_.push_back(line);
    // The words log, when one is kept, has it where it happened.
    if (wordsLog_) wordsLog_->note(line);
    if (headless_)
        errorWrite(service_.errorLine(level, line));
    else
        keepForEnd(line, consoleText(service_.errorLine(level, line)));
}

void LinuxPlatform::screenNotice(dos::NoticeLevel level, const std::string& line) {
    if (headless_) errorWrite(service_.errorLine(level, line));
    // A missing port and why, for the page's panel of the port.
    if (web_ && level == dos::NoticeLevel::WARNING) web_->warning(line);
}

const dos::MachineSettings& LinuxPlatform::machineSettings() { return korvelConf().machine; }

void LinuxPlatform::shutdown() {
    // The way out is under way: no wait of its own ends it again, and what
    // the program had for a signal's way out it has said by now.
    endTaken_ = true;
    setEmergencyNote("");
    service_.stopping();
    files_->closeAll();
    endDisplay();
    // Why a COM port could not be had or hung up, now that the screen is
    // the shell's again, and what waited for the end, in order.
    std::string report = portFailureReport() + (wordsLog_ ? wordsLog_->failureReport() : "");
    std::vector<KeptLine> kept;
    kept.swap(keptForEnd_);
    // The outlets end, once: the broker is given a moment to take the last
    // messages (status offline), and the history the same moment for what
    // waits for the disk; call commands still running go on by themselves.
    // Then what went wrong with each: a command that could not be started,
    // a broker never reached, ... but for a line said above.
    feed_.finish(OUTLET_GRACE_SECONDS);
    // Each a warning, for a journal that files them so.
    forEachLine(report,
                [&](const std::string& line) { errorWrite(service_.errorLine(dos::NoticeLevel::WARNING, line)); });
    for (const KeptLine& line : kept) writeUtf8Error(line.written);
    forEachLine(feed_.endReport(), [&](const std::string& line) {
        if (std::none_of(kept.begin(), kept.end(), [&](const KeptLine& k) { return k.said == line; }))
            writeUtf8Error(service_.errorLine(dos::NoticeLevel::WARNING, line));
    });
    if (!webProblem_.empty()) writeUtf8Error(service_.errorLine(dos::NoticeLevel::WARNING, webProblem_));
    setEmergencyReport("");
    // A run that a signal asked to end ends as that signal would have.
    endAsSignalled();
}
