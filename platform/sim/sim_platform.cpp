#include "platform/sim/sim_platform.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "base/runtime_error.h"
#include "platform/call_command/call_command_transcript.h"
#include "platform/cp437.h"
#include "platform/history/history_transcript.h"
#include "platform/mqtt/mqtt_transcript.h"
#include "platform/sim/screen_svg.h"

namespace {
constexpr long long MICROS_PER_DAY = 86400LL * 1000000;
constexpr const char* OWN_PATH = "C:\\KORVEL\\KORVEL.EXE";
// The tick rate as an exact fraction: 18.2065 ticks a second is 36413 ticks
// in 2,000,000,000 microseconds, so every tick count and boundary is exact
// integer arithmetic, however long the run.
constexpr long long RATE_TICKS = 36413, RATE_MICROS = 2000000000LL;

long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

SimPlatform::SimPlatform(const Config& config) : config_(config) {
    const auto& s = config_.start;
    startOfDayMicros_ = ((s.hour * 60LL + s.minute) * 60 + s.second) * 1000000;
    startWall_ = daysFromCivil(s.year, s.month, s.day) * MICROS_PER_DAY + startOfDayMicros_;
    archiveBit_ = config_.firstRun;
    noteNextDue();
    if (config_.transcript)
        transcript_ = std::make_unique<Transcript>(*config_.transcript, [this] { return millisOfDay(); });
    // File times are virtual local times, kept in the host's UTC fields so
    // that no host time zone shifts them. The working directory is the
    // simulated disk's root too: nothing the program names is outside it.
    files_ = std::make_unique<DosFiles>(
        config_.dir,
        [this](time_t& when) {
            when = static_cast<time_t>(floorDiv(wallMicros(), 1000000));
            return true;
        },
        [](time_t t) {
            std::tm tm{};
            gmtime_r(&t, &tm);
            return tm;
        },
        true);
    files_->setFlushes(false);
    // The DOS screen the program starts from: the prompt that started it.
    std::string prompt = "C:\\KORVEL>korvel" + (config_.tail.empty() ? "" : " " + config_.tail);
    for (size_t i = 0; i < prompt.size() && i < 80; ++i) machine().video[i].ch = static_cast<uint8_t>(prompt[i]);
    machine().cursor.row = 2;
    machine().cursor.col = 1;
}

SimPlatform::~SimPlatform() = default;

long long SimPlatform::wallMicros() const { return startWall_ + now_ + wallOffset_; }

long long SimPlatform::millisOfDay() const {
    long long w = wallMicros();
    return (w - floorDiv(w, MICROS_PER_DAY) * MICROS_PER_DAY) / 1000;
}

void SimPlatform::at(long long t, std::function<void()> event) {
    events_.emplace(std::make_pair(t, eventSeq_++), std::move(event));
    nextDue_ = std::min(nextDue_, t);
}

void SimPlatform::noteNextDue() {
    nextDue_ = config_.untilMicros;
    if (!events_.empty()) nextDue_ = std::min(nextDue_, events_.begin()->first.first);
}

void SimPlatform::advanceTo(long long t) {
    while (!events_.empty() && events_.begin()->first.first <= t) {
        auto it = events_.begin();
        if (it->first.first >= config_.untilMicros) break;
        if (it->first.first > now_) now_ = it->first.first;
        auto run = std::move(it->second);
        events_.erase(it);
        run();
    }
    noteNextDue();
    if (t >= config_.untilMicros) {
        now_ = config_.untilMicros;
        throw SimStopped{};
    }
    if (t > now_) now_ = t;
}

// ---- scripted input -------------------------------------------------------------

void SimPlatform::typeKey(int code, const std::string& name) {
    machine().typeAhead.push(code);
    if (transcript_) transcript_->line("KEY", name);
}

void SimPlatform::click(int row, int col) {
    if (!config_.mouse) return;
    moveMouse(row, col);
    machine().buttonDown(0);
    machine().buttonUp(0);
    if (transcript_) transcript_->line("CLICK", std::to_string(row) + " " + std::to_string(col));
}

void SimPlatform::moveMouse(int row, int col) {
    if (!config_.mouse) return;
    machine().pointerAt(row, col);
}

std::string SimPlatform::screenRow(int row) const {
    std::string s;
    for (int c = 0; c < dos::SCREEN_COLS; ++c) s += cp437Glyph(machine().video[(row - 1) * dos::SCREEN_COLS + c].ch);
    return s;
}

std::string SimPlatform::screenText() const {
    std::string s;
    for (int r = 1; r <= dos::SCREEN_ROWS; ++r) s += screenRow(r) + "\n";
    return s;
}

void SimPlatform::dumpScreen() {
    if (!transcript_) return;
    transcript_->line("SCREEN");
    for (int r = 1; r <= dos::SCREEN_ROWS; ++r) transcript_->raw("|" + screenRow(r) + "|");
}

void SimPlatform::dumpAttrs() {
    if (!transcript_) return;
    transcript_->line("ATTRS");
    static const char* hex = "0123456789abcdef";
    for (int r = 0; r < dos::SCREEN_ROWS; ++r) {
        std::string s;
        for (int c = 0; c < dos::SCREEN_COLS; ++c) {
            uint8_t a = machine().video[r * dos::SCREEN_COLS + c].attr;
            s += hex[a >> 4];
            s += hex[a & 15];
        }
        transcript_->raw(s);
    }
}

void SimPlatform::saveScreenSvg(const std::string& name) {
    std::string picture = screenSvg(machine().video, dos::SCREEN_ROWS, dos::SCREEN_COLS);
    std::string failure;
    std::FILE* out = std::fopen((config_.dir + "/" + name).c_str(), "wb");
    bool written = out && std::fwrite(picture.data(), 1, picture.size(), out) == picture.size();
    int error = errno;
    if (out && std::fclose(out) != 0 && written) written = false, error = errno;
    if (!written) failure = std::string(" not written: ") + std::strerror(error);
    if (transcript_) transcript_->line("SCREEN", "SVG " + name + failure);
}

// ---- console ---------------------------------------------------------------------

void SimPlatform::teletype(const std::string& text, int attribute) {
    dos::VideoCell* cells = machine().video;
    int& row = machine().cursor.row;
    int& col = machine().cursor.col;
    for (unsigned char c : text) {
        if (c == '\n') {
            col = 1;
            row++;
        } else if (c == '\r') {
            col = 1;
        } else {
            if (col > dos::SCREEN_COLS) {
                col = 1;
                row++;
            }
            if (row > dos::SCREEN_ROWS) row = dos::SCREEN_ROWS;
            auto& cell = cells[(row - 1) * dos::SCREEN_COLS + col - 1];
            cell.ch = c;
            cell.attr = static_cast<uint8_t>(attribute);
            col++;
        }
        if (row > dos::SCREEN_ROWS) {
            // scroll up one line
            std::copy(cells + dos::SCREEN_COLS, cells + dos::SCREEN_ROWS * dos::SCREEN_COLS, cells);
            for (int i = 0; i < dos::SCREEN_COLS; ++i)
                cells[(dos::SCREEN_ROWS - 1) * dos::SCREEN_COLS + i] =
                    dos::VideoCell{' ', static_cast<uint8_t>(attribute)};
            row = dos::SCREEN_ROWS;
        }
    }
}

void SimPlatform::emitLines(std::string& pending, const std::string& text, const char* kind) {
    for (char c : text) {
        if (c == '\n') {
            if (transcript_) transcript_->line(kind, "\"" + Transcript::escape(pending) + "\"");
            pending.clear();
        } else if (c != '\r') {
            pending += c;
        }
    }
}

void SimPlatform::consoleWrite(const std::string& text, int attribute) {
    teletype(text, attribute);
    emitLines(outPending_, text, "OUT");
}

void SimPlatform::errorWrite(const std::string& text) {
    teletype(text, 0x07);
    emitLines(errPending_, text, "ERR");
}

bool SimPlatform::keepProgramArchiveBit(bool set) {
    if (!archiveBitKept_) {
        noteAtEnd(dos::NoticeLevel::WARNING, "the first-run record cannot be written");
        return false;
    }
    archiveBit_ = set;
    return true;
}

// Kept out of the transcript, since the real machine says it only at the
// end; one noted once the program's screen has gone is said then (ERR), as
// the real machine says it below the shell's screen.
void SimPlatform::noteAtEnd(dos::NoticeLevel level, const std::string& line) {
    auto& notes = service_.notesAtEnd;
    if (std::find(notes.begin(), notes.end(), line) != notes.end()) return;
    notes.push_back(line);
    service_.noteLevels.push_back(level);
    if (displayEnded_) errorWrite(line + "\n");
}

void SimPlatform::serviceStatus(const std::string& line) {
    if (service_.statuses.empty() || service_.statuses.back() != line) service_.statuses.push_back(line);
}

// ---- input ----------------------------------------------------------------------

void SimPlatform::waitForInput() {
    // Nothing is typed but by a scheduled event, so the clock goes straight to the next one.
    if (events_.empty()) advanceTo(config_.untilMicros);
    advanceTo(std::max(events_.begin()->first.first, now_ + POLL_MICROS));
}

// ---- speaker --------------------------------------------------------------------------

void SimPlatform::tone(int frequencyHz, double ticks) {
    if (transcript_) {
        std::ostringstream s;
        s << frequencyHz << ' ' << ticks;
        transcript_->line("TONE", s.str());
    }
    advanceBy(static_cast<long long>(std::llround(ticks / dos::TICKS_PER_SECOND * 1e6)));
}

void SimPlatform::bell() {
    if (transcript_) transcript_->line("BELL");
}

// ---- time -----------------------------------------------------------------------------

uint32_t SimPlatform::biosTicks() { return static_cast<uint32_t>(millisOfDay() * 1000 * RATE_TICKS / RATE_MICROS); }

uint64_t SimPlatform::ticksAt(long long t) const {
    return static_cast<uint64_t>((startOfDayMicros_ + t) * RATE_TICKS / RATE_MICROS);
}

long long SimPlatform::tickStart(uint64_t tick) const {
    long long scaled = static_cast<long long>(tick) * RATE_MICROS;
    return (scaled + RATE_TICKS - 1) / RATE_TICKS - startOfDayMicros_;
}

uint64_t SimPlatform::monotonicTicks() { return ticksAt(now_); }

// Straight to the boundary: the events due on the way run at their own times.
void SimPlatform::waitUntilTick(uint64_t tick) {
    if (ticksAt(now_) >= tick) return;
    advanceTo(tickStart(tick));
}

// Only an event changes a simulated line, so the passes of the loop up to
// the one whose read of the status comes at or after the next event, or
// whose tick check comes at or after the limit, pass in one step; that pass
// is then made as the loop would make it. A pass is one poll for the read
// of the status, and one more for the read of the clock where it has one.
// With received, the pass's read of the status takes the modem's bytes
// too, which come only by an event (or are there already).
bool SimPlatform::waitRing(ComPort& port, bool ringOn, uint64_t untilTick, uint64_t* clockRead, std::string* received) {
    const long long clockLag = clockRead ? POLL_MICROS : 0;  // from the status read to the clock read
    const long long pass = POLL_MICROS + clockLag;
    // Passes until the first whose moment `offset` into it is at or after t.
    auto passesUntil = [&](long long t, long long offset) {
        long long first = now_ + offset;
        return t <= first ? 1 : 1 + (t - first + pass - 1) / pass;
    };
    auto ringDiffers = [&] { return ((port.modemStatus() & dos::MODEM_RI) != 0) != ringOn; };
    for (;;) {
        // Changed already, bytes waiting, or a port that fails: the very next read tells.
        bool told = true;
        try {
            told = ringDiffers() || (received && port.watchInput().dueMicros == 0);
        } catch (const RuntimeError&) {
        }
        // A tick past the run's end never comes: the end is the limit.
        bool beyondRun = untilTick > ticksAt(config_.untilMicros);
        long long passes = passesUntil(beyondRun ? config_.untilMicros : tickStart(untilTick), pass);
        if (long long event = nextEvent(); event >= 0) passes = std::min(passes, passesUntil(event, POLL_MICROS));
        if (told) passes = 1;
        advanceTo(now_ + (passes - 1) * pass + POLL_MICROS);
        bool changed = ringDiffers();
        std::string got = received ? port.read() : "";
        if (clockRead) {
            advanceTo(now_ + clockLag);
            *clockRead = ticksAt(now_);
        }
        if (received) *received += got;
        if (changed) return true;
        if (ticksAt(now_) >= untilTick || !got.empty()) return false;
    }
}

double SimPlatform::fineSeconds() { return now_ / 1e6; }

dos::DosDate SimPlatform::getDate() {
    int y, m, d;
    long long days = floorDiv(wallMicros(), MICROS_PER_DAY);
    civilFromDays(days, y, m, d);
    int dow = static_cast<int>(((days % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    return {y, m, d, dow};
}

dos::DosTime SimPlatform::getTime() {
    long long ms = millisOfDay();
    return {static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60),
            static_cast<int>(ms / 10 % 100)};
}

// ---- files and program ---------------------------------------------------------------

std::string SimPlatform::ownPath() { return OWN_PATH; }

std::unique_ptr<ComPort> SimPlatform::openComPort(int port) {
    if (!comFactory_) return nullptr;
    return comFactory_(port);
}

// Nothing is started and nothing is sent: each outlet writes down what it
// would do (RUN, MQTT, HISTORY), in the order a call reaches them, one line
// each.
void SimPlatform::buildOutlets(Feed& feed) {
    feed.subscribe(callCommandTranscript(config_.conf.callCommand, transcript_.get()));
    const dos::MachineSettings& m = config_.conf.machine;
    MqttExtras extras;
    extras.screening = m.screening.mode != dos::ScreeningMode::OFF && m.line.callerId;
    mqtt_ = mqttTranscript(config_.conf.mqtt, transcript_.get(), extras, &commands_);
    feed.subscribe(mqtt_);
    feed.subscribe(historyTranscript(config_.conf.history, transcript_.get()));
}

void SimPlatform::deliverMqtt(const std::string& topic, const std::string& payload, bool retained) {
    if (!mqtt_) return;
    mqtt_->deliver(topic, payload, retained);
    for (dos::Command& command : commands_.take()) {
        if (monitoring_)
            machine().commands.push(std::move(command));
        else
            errorWrite(refusedWhileNotMonitoring(command) + "\n");
    }
    for (const std::string& line : mqtt_->tend()) errorWrite(line + "\n");
}

void SimPlatform::shutdown() {
    files_->closeAll();
    feed_.finish(0);
}
