#include "platform/linux/poll_pace.h"

#include <time.h>

#include <algorithm>
#include <cmath>

#include "platform/dos.h"

namespace {
constexpr double FINE_WAIT_SECONDS = 0.001;
// Past the boundary by this much, so that the tick has surely changed on waking.
constexpr double PAST_BOUNDARY_SECONDS = 1e-6;
}  // namespace

uint64_t pauseEndPast(uint64_t start, long step, uint64_t tick) {
    auto s = static_cast<uint64_t>(step);
    return tick < start ? start + s : start + s * ((tick - start) / s + 1);
}

uint64_t pauseEndAtOrPast(uint64_t start, long step, uint64_t tick) {
    auto s = static_cast<uint64_t>(step);
    if (tick <= start + s) return start + s;
    uint64_t pauses = (tick - start) / s + ((tick - start) % s != 0 ? 1 : 0);
    return start + s * pauses;
}

TickPace::TickPace(TickClock clock, Block block) : clock_(std::move(clock)), block_(std::move(block)) {}

int TickPace::blockInPoll(pollfd* fds, int count, double seconds) {
    timespec timeout{static_cast<time_t>(seconds), static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
    return ::ppoll(fds, static_cast<nfds_t>(count), &timeout, nullptr);
}

long long TickPace::currentTick() {
    long long tick = static_cast<long long>(std::floor(clock_()));
    if (tick != tick_) {
        tick_ = tick;
        polls_ = 0;
    }
    return tick;
}

void TickPace::restart() {
    currentTick();
    polls_ = 1;
}

void TickPace::fineTiming() { fineTick_ = currentTick(); }

bool TickPace::takeAhead(double seconds) {
    if (fineAhead_ + seconds >= FRAME_SECONDS) return false;
    fineAhead_ += seconds;
    return true;
}

double TickPace::settle() {
    double ahead = fineAhead_;
    fineAhead_ = 0;
    return ahead;
}

TickPace::Step TickPace::step() {
    long long tick = currentTick();
    ++polls_;
    if (polls_ == 1) return Step::LOOK;
    if (polls_ <= POLLS_PER_TICK) return Step::GO_ON;
    // The millisecond this poll would wait is taken ahead of the clock, and
    // the poll is the first of the next millisecond, as after a wait.
    if (fineTick_ == tick && takeAhead(FINE_WAIT_SECONDS)) {
        polls_ = 1;
        return Step::GO_ON;
    }
    return Step::WAIT;
}

bool TickPace::waitUntil(long long until, int terminalFd, ModemFd modemFd) {
    double now = clock_();
    long long tick = currentTick();
    // A poll's wait (no tick named) while the fine counter is read is for
    // the millisecond due and the clock to catch up with the fine counter,
    // wherever the tick's boundary falls; a wait for a tick is to its boundary.
    bool fine = until < 0 && fineTick_ == tick;
    if (until <= tick) until = tick + 1;
    pollfd fds[2];
    int count = 0;
    if (terminalFd >= 0) fds[count++] = {terminalFd, POLLIN, 0};
    int modem = modemFd ? modemFd() : -1;
    if (modem >= 0) fds[count++] = {modem, POLLIN, 0};
    double seconds = (static_cast<double>(until) - now) / dos::TICKS_PER_SECOND + PAST_BOUNDARY_SECONDS;
    if (fine) seconds = fineAhead_ + FINE_WAIT_SECONDS;
    bool input = false, broken = false;
    if (block_(fds, count, seconds) > 0) {
        for (int i = 0; i < count; ++i) {
            input = input || (fds[i].revents & POLLIN);
            broken = broken || (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL));
        }
    }
    // A descriptor that has hung up would end every wait at once; the rest
    // of the wait is slept out, and whoever reads it next finds out why.
    if (broken && !input) {
        double left = seconds - (clock_() - now) / dos::TICKS_PER_SECOND;
        if (left > 0) block_(nullptr, 0, left);
    }
    // The fine counter is as far ahead as it was, less the time the wait took.
    fineAhead_ = std::max(0.0, fineAhead_ - (clock_() - now) / dos::TICKS_PER_SECOND);
    // The poll that waited is the first of the tick it woke in, and after
    // input the first again even within the same tick.
    currentTick();
    polls_ = 1;
    return input;
}
