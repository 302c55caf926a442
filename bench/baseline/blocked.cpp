// The least a program can cost that waits for its terminal: blocked in
// poll() with no timeout, it wakes only for input. bench/poll_cost.sh runs
// it beside korvel as the yardstick of a program that sleeps until input.
#include <poll.h>
#include <unistd.h>

int main() {
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, -1) > 0) {
            char buf[256];
            if (read(STDIN_FILENO, buf, sizeof buf) <= 0) return 0;
        }
    }
}
