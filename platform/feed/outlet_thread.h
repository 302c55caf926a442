// The thread of an outlet that talks to a device or the network.
#pragma once

#include <functional>

// Runs `run` on a thread of its own, detached: the thread holds whatever
// `run` holds until it returns, so its owner may let go at any time. The
// signals stay with the program's own thread, where its handlers expect
// them: the new thread starts with all of them blocked. False when no
// thread could be had.
bool startOutletThread(std::function<void()> run);
