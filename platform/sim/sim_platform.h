// The simulated platform: a virtual clock and date, scripted keys and mouse
// clicks, captured video memory and speaker tones, and the files of a working
// directory. Every poll and wait advances virtual time, so hours of the
// program's life run in milliseconds, and nothing sleeps in real time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "line/sim_date_time.h"
#include "line/transcript.h"
#include "platform/backend.h"
#include "platform/feed/command_inbox.h"
#include "platform/feed/feed.h"
#include "platform/settings/korvel_conf.h"

// Thrown from a poll or wait when the run reaches its `until` time.
struct SimStopped {};

class MqttTranscript;

class SimPlatform : public PlatformBackend {
public:
    struct Config {
        SimDateTime start;
        std::string dir = ".";
        bool mouse = false;
        bool firstRun = false;
        long long untilMicros = 24LL * 3600 * 1000000;  // after the start
        std::ostream* transcript = nullptr;             // nullptr: no transcript
        std::string tail;                               // shown on the simulated DOS screen
        KorvelConf conf;                                // the machine's settings, as korvel.conf gives them
    };
    explicit SimPlatform(const Config& config);
    ~SimPlatform() override;

    // ---- virtual time -----------------------------------------------------
    static constexpr long long POLL_MICROS = 1000;  // what one poll costs
    long long now() const { return now_; }          // microseconds since the start
    // Local wall-clock time in microseconds since 1970-01-01 (no time zone).
    long long wallMicros() const;
    long long millisOfDay() const;
    // Runs every event due up to t and moves the clock there.
    void advanceTo(long long t);
    void advanceBy(long long micros) { advanceTo(now_ + micros); }
    // An event at virtual time t (microseconds since the start).
    void at(long long t, std::function<void()> event);
    // The time of the first event waiting, or -1 when there is none.
    long long nextEvent() const { return events_.empty() ? -1 : events_.begin()->first.first; }
    // Steps the wall clock (a daylight-saving change or a clock correction)
    // without moving the monotonic clock.
    void stepWallClock(long long micros) { wallOffset_ += micros; }
    Transcript* transcript() { return transcript_.get(); }

    // ---- scripted input -----------------------------------------------------
    void typeKey(int code, const std::string& name);
    void click(int row, int col);
    void moveMouse(int row, int col);
    void dumpScreen();
    void dumpAttrs();
    // The screen as an SVG picture in the file NAME of the working
    // directory, and SCREEN SVG NAME in the transcript (with the reason
    // when it could not be written).
    void saveScreenSvg(const std::string& name);

    // ---- inspection for tests --------------------------------------------------
    std::string screenRow(int row) const;  // the row as UTF-8 glyphs
    std::string screenText() const;        // all rows, '\n' after each
    int keysWaiting() const { return static_cast<int>(machine().typeAhead.size()); }
    bool mouseVisible() const { return machine().mouseInstalled && machine().mouse.visible(); }
    int cursorStart() const { return machine().cursor.startLine; }
    const std::string& signalExitNote() const { return signalExitNote_; }
    // What the program told the machine's keeper, kept out of the transcript.
    struct ServiceRecord {
        std::vector<std::string> notesAtEnd;       // each once
        std::vector<dos::NoticeLevel> noteLevels;  // the level of each of notesAtEnd
        std::vector<std::string> screenNotices;    // each time
        std::vector<std::string> statuses;         // each change
        int readyCount = 0;
        long long lastAlive = -1;  // virtual time of the last sign of life, -1 for none
    };
    const ServiceRecord& service() const { return service_; }
    // The program file's archive bit, and whether a change of it can be kept
    // (a machine whose first-run record cannot be written).
    void setArchiveBit(bool set, bool changeKept = true) {
        archiveBit_ = set;
        archiveBitKept_ = changeKept;
    }
    void setComFactory(std::function<std::unique_ptr<ComPort>(int)> factory) { comFactory_ = std::move(factory); }
    DosFiles& files() override { return *files_; }

    // ---- PlatformBackend ------------------------------------------------------
    void consoleWrite(const std::string& text, int attribute) override;
    void errorWrite(const std::string& text) override;
    void beginDisplay() override { displayEnded_ = false; }
    // The shell's screen is back: a note from now on is said at once (ERR).
    void endDisplay() override { displayEnded_ = true; }
    void pollWait() override {
        // Most polls have no event to run and no end of the run to meet.
        if (now_ + POLL_MICROS < nextDue_)
            now_ += POLL_MICROS;
        else
            advanceTo(now_ + POLL_MICROS);
    }
    void waitForInput() override;
    // Nothing to do: the polls around it cost their millisecond each, and
    // the scenarios' transcripts are timed by them.
    void idleUntil(uint64_t) override {}
    bool waitRing(ComPort& port, bool ringOn, uint64_t untilTick, uint64_t* clockRead,
                  std::string* received = nullptr) override;
    bool mouseAvailable() override { return config_.mouse; }
    void tone(int frequencyHz, double ticks) override;
    void bell() override;
    uint32_t biosTicks() override;
    uint64_t monotonicTicks() override;
    void waitUntilTick(uint64_t tick) override;
    double fineSeconds() override;
    dos::DosDate getDate() override;
    dos::DosTime getTime() override;
    std::string ownPath() override;
    int programArchiveBit() override { return archiveBit_ ? 1 : 0; }
    bool keepProgramArchiveBit(bool set) override;
    std::unique_ptr<ComPort> openComPort(int port) override;
    void reportCall(const dos::CallReport& call) override { feed_.call(call); }
    void reportRinging(bool ringing) override { feed_.ringing(ringing); }
    void reportRing(int ring) override { feed_.ring(ring); }
    void reportCaller(const dos::CallerReport& caller) override { feed_.caller(caller); }
    void reportScreening(const dos::ScreeningReport& screening) override { feed_.screening(screening); }
    bool lineStateWanted() override { return feed_.lineStateWanted(); }
    void reportLineState(const dos::LineState& state) override {
        monitoring_ = state.monitoring;
        feed_.lineState(state);
    }
    // Where the call service's events go; a test may subscribe an outlet of its own.
    Feed& feed() { return feed_; }
    // A message the broker delivers to the program (the scenario's `mqtt`
    // event): taken as the real link takes it, a command waiting for the
    // program at once, or refused with a line on the error output.
    void deliverMqtt(const std::string& topic, const std::string& payload, bool retained);
    const dos::MachineSettings& machineSettings() override { return config_.conf.machine; }
    void shutdown() override;
    void setSignalExitNote(const std::string& text) override { signalExitNote_ = text; }
    void noteAtEnd(dos::NoticeLevel level, const std::string& line) override;
    void screenNotice(dos::NoticeLevel, const std::string& line) override { service_.screenNotices.push_back(line); }
    void serviceReady() override { ++service_.readyCount; }
    void serviceStatus(const std::string& line) override;
    void serviceAlive() override { service_.lastAlive = now_; }

private:
    void teletype(const std::string& text, int attribute);
    void emitLines(std::string& pending, const std::string& text, const char* kind);
    uint64_t ticksAt(long long t) const;
    void noteNextDue();
    long long tickStart(uint64_t tick) const;  // the first microsecond of that tick

    Config config_;
    long long now_ = 0;
    long long startWall_ = 0;  // wall micros at the start
    long long wallOffset_ = 0;
    long long startOfDayMicros_ = 0;
    std::unique_ptr<Transcript> transcript_;
    // The simulated forms of the outlets the scenario's settings ask for,
    // subscribed to the feed when it is first used.
    void buildOutlets(Feed& feed);
    std::shared_ptr<MqttTranscript> mqtt_;  // the broker's outlet, once built
    CommandInbox commands_;                 // what it takes from the command topics
    bool monitoring_ = false;               // as the line's state last said: commands are taken only then
    std::unique_ptr<DosFiles> files_;
    std::multimap<std::pair<long long, long long>, std::function<void()>> events_;
    long long eventSeq_ = 0;
    long long nextDue_ = 0;  // the first event's time, or the run's end if that is sooner

    bool archiveBit_ = false;
    bool archiveBitKept_ = true;
    std::string outPending_, errPending_;
    std::function<std::unique_ptr<ComPort>(int)> comFactory_;
    ServiceRecord service_;
    std::string signalExitNote_;  // no signal ends a simulated run; kept for tests
    bool displayEnded_ = false;   // the program's screen was shown and put away again
    // After the transcript, which its outlets write into.
    Feed feed_{[this] { return FeedTime{now_, wallMicros(), 0}; }, [this](Feed& feed) { buildOutlets(feed); }};
};
