// Trying a step again after a device I/O error (57): a file or the COM port
// gets a few more tries, a tick or two apart, before the error counts.
#pragma once

#include "base/runtime_error.h"

// After a step raised `error` on its attempt'th try: raises any error but
// a device I/O error (57) again, raises one that has persisted through the
// tries as `persistAs`, and otherwise pauses before the next try. Called
// only from within the handler that caught `error`.
void pauseAfterDeviceIo(const RuntimeError& error, int attempt, int persistAs);

// Carries out a step again after a device I/O error (57), a few times within
// about half a second. An error that persists is raised as `persistAs`.
// A template, because the monitoring loop reads the port through it on
// every pass.
template <class Step>
void retryDeviceIo(Step&& step, int persistAs = ERR_DEVICE_IO) {
    for (int attempt = 1;; ++attempt) {
        try {
            step();
            return;
        } catch (const RuntimeError& error) {
            pauseAfterDeviceIo(error, attempt, persistAs);
        }
    }
}
