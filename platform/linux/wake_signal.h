// The real-time signal that ends a helper thread's wait in the driver: the
// ring waiter sends it to its own thread, whose handler does nothing but end
// the blocked call. Its one owner is the ring waiter; the signal layer puts
// no handler on it and puts none back over it, since its default action
// ends the process.
#pragma once

#include <csignal>

inline int ringWakeSignal() { return SIGRTMIN + 3; }
