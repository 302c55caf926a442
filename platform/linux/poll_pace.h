// Keeps polls at least a millisecond apart, so that no poll loop spins a core.
#pragma once

#include <time.h>

#include <cerrno>

class PollPace {
public:
    void wait() {
        double now = seconds();
        if (now - last_ < 0.001) {
            timespec t{0, 1000000};
            while (nanosleep(&t, &t) != 0 && errno == EINTR) {
            }
            now = seconds();
        }
        last_ = now;
    }

private:
    static double seconds() {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return t.tv_sec + t.tv_nsec / 1e9;
    }
    double last_ = 0;
};
