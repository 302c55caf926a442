// How the real platform keeps its polls from spinning a core.
#pragma once

#include <poll.h>

#include <cstdint>

#include <functional>

// Of the pauses of `step` ticks one after another from the tick `start`,
// the end of the one that the tick `tick` falls in (the first end past it),
// and the first end at or past it.
uint64_t pauseEndPast(uint64_t start, long step, uint64_t tick);
uint64_t pauseEndAtOrPast(uint64_t start, long step, uint64_t tick);

// Paces the program's polls by the clock tick. The clocks move in whole
// ticks, so a loop that polls the ring indicator or the clock learns
// nothing new before the next one: once a tick has had POLLS_PER_TICK
// polls (enough for every poll of a monitoring pass), the next poll waits
// for the tick boundary. The wait blocks in poll() on the terminal, and on
// the modem while a reply is being read, so that a key, a mouse event or a
// byte from the modem ends it at once.
//
// While the program times a pause shorter than a tick on the fine counter
// (a window's roll, the gap between two notes), a poll past its allowance
// would wait a millisecond. Instead the fine counter moves that millisecond
// ahead of the clock, up to a frame ahead, and only then does a wait block,
// until the clock has caught up: the program wakes at most once a frame,
// and what it times on the fine counter takes as long as before.
class TickPace {
public:
    static constexpr int POLLS_PER_TICK = 6;
    // How far the fine counter may run ahead of the clock: one frame of a
    // 60 Hz screen, which shows nothing in between.
    static constexpr double FRAME_SECONDS = 1.0 / 60;
    // The time now in ticks, with the fraction of the tick gone by.
    using TickClock = std::function<double()>;
    // poll() on the descriptors for at most that many seconds.
    using Block = std::function<int(pollfd* fds, int count, double seconds)>;
    // The modem's descriptor when its bytes should end a wait, else -1.
    using ModemFd = int (*)();

    // What one poll does.
    enum class Step {
        GO_ON,  // within its tick's allowance: nothing new can be there to show or read
        LOOK,   // the first poll of its tick: show the screen and take the terminal's input
        WAIT,   // its tick has had its polls: show the screen, wait(), then take the input
    };

    explicit TickPace(TickClock clock, Block block = blockInPoll);

    // Counts one poll and says what it does.
    Step step();
    // Blocks until the next tick boundary, or input on a descriptor (then
    // true, and the tick's allowance starts again so that the program can
    // answer at once). A terminal descriptor below 0 is not watched. In a
    // tick whose fine counter was read, it blocks for the millisecond due
    // and until the clock has caught up with the fine counter instead.
    bool wait(int terminalFd, ModemFd modemFd = nullptr) { return waitUntil(-1, terminalFd, modemFd); }
    // The same, to the boundary at which the tick count reaches `tick`
    // (below 0: the next one, or the fine counter's wait), however many
    // ticks away.
    bool waitUntil(long long tick, int terminalFd, ModemFd modemFd = nullptr);
    // Input has just been taken outside a poll (an idle wait): the tick's
    // allowance starts again, so that the program answers at once.
    void restart();
    // The program has read the fine counter: it is timing a pause shorter
    // than a tick, so for the rest of this tick a wait is a millisecond,
    // taken ahead of the clock while the fine counter is within a frame of it.
    void fineTiming();
    // How many seconds the fine counter is ahead of the clock.
    double fineAhead() const { return fineAhead_; }
    // A pause that nobody can hear or see (a tone no device sounds): taken
    // ahead of the clock when that stays within a frame of it (true), else
    // false, and the caller waits for the pause and for settle().
    bool takeAhead(double seconds);
    // What the fine counter is ahead, for the caller to wait out now; it is
    // ahead no more.
    double settle();

    static int blockInPoll(pollfd* fds, int count, double seconds);

private:
    long long currentTick();

    TickClock clock_;
    Block block_;
    long long tick_ = -1;      // the tick the polls are counted in
    int polls_ = 0;            // polls so far in that tick
    long long fineTick_ = -1;  // the last tick in which the fine counter was read
    double fineAhead_ = 0;     // seconds the fine counter is ahead of the clock
};
