#include "platform/device_retry.h"

#include "platform/dos.h"

namespace {
constexpr int DEVICE_IO_TRIES = 5;
constexpr int DEVICE_IO_PAUSE_TICKS = 2;  // about a tenth of a second between tries
}  // namespace

void pauseAfterDeviceIo(const RuntimeError& error, int attempt, int persistAs) {
    if (error.number != ERR_DEVICE_IO) throw;
    if (attempt >= DEVICE_IO_TRIES) throw RuntimeError(persistAs, error.location, error.port);
    for (int tick = 0; tick < DEVICE_IO_PAUSE_TICKS; ++tick) dos::waitTick();
}
