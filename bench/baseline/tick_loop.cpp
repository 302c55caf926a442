// The least a program can do that reads a modem's status once per clock
// tick: block in poll() on the terminal until the next tick boundary, take
// whatever was typed, then read the modem-status lines of the terminal's
// device. bench/poll_cost.sh runs it beside korvel as the yardstick.
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cmath>

namespace {
constexpr double TICKS_PER_SECOND = 18.2065;

double monotonicSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}
}  // namespace

int main() {
    for (;;) {
        double now = monotonicSeconds();
        double next = (std::floor(now * TICKS_PER_SECOND) + 1) / TICKS_PER_SECOND;
        double wait = next - now;
        timespec timeout{static_cast<time_t>(wait), static_cast<long>((wait - std::floor(wait)) * 1e9)};
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (ppoll(&p, 1, &timeout, nullptr) > 0) {
            char buf[256];
            if (read(STDIN_FILENO, buf, sizeof buf) <= 0) return 0;
        }
        int bits = 0;
        ioctl(STDIN_FILENO, TIOCMGET, &bits);
    }
}
