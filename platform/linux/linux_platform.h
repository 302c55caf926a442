// The real Linux platform: the wall clock and the monotonic clock, the files
// of the current directory, the console, and (in their own files) the
// terminal, the key decoder, the serial ports and the speaker.
#pragma once

#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/feed/command_inbox.h"
#include "platform/feed/feed.h"
#include "platform/linux/key_decoder.h"
#include "platform/linux/poll_pace.h"
#include "platform/linux/service_manager.h"
#include "platform/linux/sound_linux.h"
#include "platform/linux/terminal.h"
#include "platform/linux/words_log.h"

class WebOutlet;

class LinuxPlatform : public PlatformBackend {
public:
    LinuxPlatform();
    ~LinuxPlatform() override;

    // Without a terminal: the screen is kept in video memory only, nothing is
    // drawn or read and no terminal is needed or touched; no tone sounds.
    // What the screen says that matters goes to the error output instead.
    void setHeadless(bool headless);

    void consoleWrite(const std::string& text, int attribute) override;
    void errorWrite(const std::string& text) override;
    void beginDisplay() override;
    void endDisplay() override;

    void pollWait() override;
    void waitForInput() override;
    void idleUntil(uint64_t tick) override;
    bool waitRing(ComPort& port, bool ringOn, uint64_t untilTick, uint64_t* clockRead,
                  std::string* received = nullptr) override;
    void quietPause(ComPort* port, long step, uint64_t untilTick, unsigned watchFor) override;
    void flushInput() override;
    bool mouseAvailable() override;

    void tone(int frequencyHz, double ticks) override;
    void bell() override;

    uint32_t biosTicks() override;
    uint64_t monotonicTicks() override;
    void waitUntilTick(uint64_t tick) override;
    double fineSeconds() override;
    dos::DosDate getDate() override;
    dos::DosTime getTime() override;

    DosFiles& files() override { return *files_; }
    std::string ownPath() override;
    int programArchiveBit() override;
    bool keepProgramArchiveBit(bool set) override;
    std::unique_ptr<ComPort> openComPort(int port) override;
    std::string comTrouble(int port) override;
    std::string comFailure(int port) override;
    std::string comDevice(int port) override;
    void reportCall(const dos::CallReport& call) override { feed_.call(call); }
    void reportRinging(bool ringing) override { feed_.ringing(ringing); }
    void reportRing(int ring) override { feed_.ring(ring); }
    void reportCaller(const dos::CallerReport& caller) override { feed_.caller(caller); }
    void reportScreening(const dos::ScreeningReport& screening) override { feed_.screening(screening); }
    void reportLineState(const dos::LineState& state) override {
        monitoring_ = state.monitoring;
        feed_.lineState(state);
    }
    bool lineStateWanted() override { return feed_.lineStateWanted(); }
    const dos::MachineSettings& machineSettings() override;
    void shutdown() override;
    void setSignalExitNote(const std::string& text) override;
    void noteAtEnd(dos::NoticeLevel level, const std::string& line) override;
    void screenNotice(dos::NoticeLevel level, const std::string& line) override;
    void serviceReady() override { service_.ready(); }
    void serviceStatus(const std::string& line) override;
    void serviceAlive() override { service_.alive(monotonicNow()); }

    // Where the call service's events go; a test may subscribe an outlet of its own.
    Feed& feed() { return feed_; }

    // The lines kept for the end while the screen is on the terminal, the
    // notes for the end among them: what row 25 counts.
    size_t linesKeptForEnd() const { return keptForEnd_.size(); }

private:
    // A signal has asked the run to end: once, the service manager hears
    // that the service is stopping, and the program's way out is taken from
    // the wait the program is in (a ProgramExit).
    void endIfAsked();
    // One block in poll() of the platform's waits (blockInPoll, below), which
    // an outlet's thread with something to say ends too: what it says is
    // said then, and the caller's loop goes on.
    int block(pollfd* fds, int count, double seconds);
    void refresh();
    // Row 25, where it is free, tells how many lines wait for the end.
    const dos::VideoCell* withNoticeCount(const dos::VideoCell* video);
    double monotonicNow() const;
    double tickNow() const;  // the monotonic tick count, with the fraction of the tick gone by
    int inputFd() const;
    // Reads what the terminal has sent and decodes it into keys and mouse
    // events; true when anything came.
    bool pumpInput();
    // A lone Esc whose time is up becomes a key; true when one did.
    bool expireInput();
    // The commands the outlets took from outside go to the machine's
    // queue, where the program reads them; true when any did.
    bool takeCommands();
    void apply(const InputEvent& event);
    LinuxSpeaker& speaker();
    // The outlets of a call that korvel.conf asks for, subscribed to the
    // feed when it is first used.
    void buildOutlets(Feed& feed);
    // The web page korvel.conf asks for, opened when first wanted; nullptr for none.
    std::shared_ptr<WebOutlet> web();
    // When an event happens, on both clocks.
    FeedTime feedTime() const;
    // Between polls: the outlets collect what has ended, and what they
    // have to say is said when it cannot spoil the screen.
    void tendOutlets();
    // A line for the error output that would spoil the screen now: kept
    // for the end, once, in the order they came.
    void keepForEnd(const std::string& said, const std::string& written);
    // Whether the error output would be written over the screen.
    bool errorOutputOnScreen() const;
    static void writeUtf8Error(const std::string& text);

    std::unique_ptr<DosFiles> files_;
    struct timespec start_;
    double startSecondsOfDay_ = 0;
    TickPace pace_;
    bool displayOn_ = false;
    bool headless_ = false;
    ServiceManager service_;
    std::vector<std::string> notesNoted_;  // every note at the end, each once
    // What waits for the end, in order: each line as said, and as written
    // (UTF-8, with its priority where the error output is the journal).
    struct KeptLine {
        std::string said, written;
    };
    std::vector<KeptLine> keptForEnd_;
    size_t countDrawn_ = 0;  // the count when the screen was last drawn (shown on row 25 where it was free)
    dos::VideoCell withCount_[dos::SCREEN_ROWS * dos::SCREEN_COLS];

    Terminal terminal_;
    KeyDecoder decoder_;
    bool inputEnded_ = false;
    bool endTaken_ = false;  // the way out asked for by a signal has begun, or the shutdown
    std::unique_ptr<LinuxSpeaker> speaker_;
    std::shared_ptr<WordsLog> wordsLog_;  // while korvel.conf names one
    std::shared_ptr<WebOutlet> web_;
    bool webOpened_ = false;
    std::string webProblem_;  // the page could not be served, for the end
    // Commands from outside, posted by an outlet's thread, which holds the
    // inbox and its wake-up for as long as it runs; the wake-up ends the
    // program's waits (every block in poll() watches it).
    std::shared_ptr<CommandInbox> commands_ = std::make_shared<CommandInbox>();
    int commandWakeFd_ = -1;
    // The program monitors the line, as its state last said: a command
    // from outside is taken only then.
    bool monitoring_ = false;
    Feed feed_{[this] { return feedTime(); }, [this](Feed& feed) { buildOutlets(feed); }};
};

// COMn of this machine: the simulated line in real time for
// KORVEL_COMn=sim:FILE, otherwise the serial device behind it; nullptr when
// there is none. A simulated line that cannot be read says why in `problem`
// (a serial device's reason is noted for the end of the program instead:
// platform/linux/port_reason.h).
std::unique_ptr<ComPort> openMachineComPort(int port, std::string& problem);
