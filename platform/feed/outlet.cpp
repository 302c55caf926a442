/*
 * Wraps a non-blocking eventfd: each wake adds one to its counter, and a take resets it, so
 * several wakes merge into one.
 */
#include "platform/feed/outlet.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

OutletNews::OutletNews() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

OutletNews::~OutletNews() {
    if (fd_ >= 0) ::close(fd_);
}

void OutletNews::wake() {
    uint64_t one = 1;
    if (fd_ >= 0) (void)!::write(fd_, &one, sizeof one);
}

void OutletNews::take() {
    uint64_t count = 0;
    if (fd_ >= 0) (void)!::read(fd_, &count, sizeof count);
}
