#include "platform/linux/serial.h"

#include <fcntl.h>
#include <libserialport.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/runtime_error.h"
#include "platform/dos.h"
#include "platform/linux/com_mapping.h"
#include "platform/linux/port_reason.h"
#include "platform/linux/ring_waiter.h"
#include "platform/linux/uucp_lock.h"

namespace {

constexpr int WRITE_TIMEOUT_MS = 1000;       // 1200 bit/s takes 8 ms a byte; more means the device is stuck
constexpr double DRAIN_LIMIT_SECONDS = 0.5;  // for what is still being sent at close

// What the signal path needs to hang the modem up: the open port's
// descriptor and its lock file, kept where a handler can read them.
volatile sig_atomic_t emergencyFd = -1;
volatile sig_atomic_t emergencyArmed = 0;
char emergencyLock[PATH_MAX];
char emergencyHangUpLine[PATH_MAX + 160];  // said if the modem cannot be hung up from there

// Set by every read of the open port, taken by the next wait that watches it.
bool readSinceWait = false;

double monotonicSeconds() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

void sleepMillisecond() {
    timespec t{0, 1000000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

bool noStatusLines(int error) { return error == ENOTTY || error == EINVAL; }

class LinuxComPort : public ComPort {
public:
    LinuxComPort(int port, std::string path) : port_(port), path_(std::move(path)) {}
    ~LinuxComPort() override { close(); }

    // Takes the device for the program; otherwise says why it cannot be had.
    PortFailure open() {
        PortFailure why;
        why.device = path_;
        char canonical[PATH_MAX];
        if (!::realpath(path_.c_str(), canonical)) return fail(why, statusOfOpenError(errno), errno);
        why.canonical = canonical;
        if (lock_.acquire(canonical) == UucpLock::HELD) {
            why.holder = lock_.holder();
            why.lockFile = lock_.heldPath();
            why.holderName = processName(why.holder);
            why.lockTrouble = lock_.heldTrouble();
            return fail(why, PortStatus::HELD, 0);
        }
        lockFd_ = ::open(canonical, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // EBUSY here is another program's TIOCEXCL.
        if (lockFd_ < 0) return fail(why, statusOfOpenError(errno), errno);
        // The flock is taken on a descriptor of our own before anything is
        // configured, so a port in use elsewhere is left exactly as it was.
        if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) return fail(why, PortStatus::HELD, errno);
        if (sp_get_port_by_name(canonical, &sp_) == SP_OK) {
            if (sp_open(sp_, SP_MODE_READ_WRITE) != SP_OK) {
                int error = sp_last_error_code();
                return fail(why, statusOfOpenError(error), error);
            }
            // The descriptor first, so that a failure below still hangs up.
            if (sp_get_port_handle(sp_, &fd_) != SP_OK || !configure())
                return fail(why, PortStatus::CONFIG_FAILED, sp_last_error_code());
            // The port stays the program's: no program it starts inherits it.
            ::fcntl(fd_, F_SETFD, ::fcntl(fd_, F_GETFD) | FD_CLOEXEC);
        } else {
            // libserialport knows only devices listed in sysfs, so it cannot
            // open a pseudo-terminal; such a device is set up with termios.
            sp_free_port(sp_);
            sp_ = nullptr;
            fd_ = lockFd_;
            if (int error = configureTermios())
                return fail(why, error == ENOTTY ? PortStatus::NOT_SERIAL : PortStatus::CONFIG_FAILED, error);
        }
        ::ioctl(fd_, TIOCEXCL);  // no other program may open it now
        const char* name = std::strrchr(canonical, '/');
        trailingEdgeOnly_ = std::strncmp(name ? name + 1 : canonical, "ttyS", 4) == 0;
        open_ = true;
        gone_ = false;
        std::strncpy(emergencyLock, lock_.path().c_str(), sizeof emergencyLock - 1);
        emergencyLock[sizeof emergencyLock - 1] = '\0';
        std::snprintf(emergencyHangUpLine, sizeof emergencyHangUpLine, "korvel: %s\n",
                      hangUpFailureText(port_, path_, 0).c_str());
        emergencyFd = fd_;
        emergencyArmed = 1;
        readSinceWait = false;
        return why;
    }

    void write(const std::string& bytes) override {
        if (!open_) raiseError(ERR_BAD_FILE_NUMBER);
        size_t done = 0;
        if (sp_) {
            int n = sp_blocking_write(sp_, bytes.data(), bytes.size(), WRITE_TIMEOUT_MS);
            if (n < 0) ioError(sp_last_error_code());
            done = static_cast<size_t>(n);
        } else {
            double deadline = monotonicSeconds() + WRITE_TIMEOUT_MS / 1000.0;
            while (done < bytes.size()) {
                ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
                if (n > 0) {
                    done += static_cast<size_t>(n);
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else if (n < 0 && errno == EAGAIN) {
                    int left = static_cast<int>((deadline - monotonicSeconds()) * 1000);
                    if (left <= 0) break;
                    pollfd p{fd_, POLLOUT, 0};
                    ::poll(&p, 1, left);
                } else {
                    ioError(errno);
                }
            }
        }
        if (done < bytes.size()) ioError(0);
    }

    std::string read() override {
        if (!open_) raiseError(ERR_BAD_FILE_NUMBER);
        readSinceWait = true;
        std::string got;
        char buf[512];
        for (;;) {
            ssize_t n;
            if (sp_) {
                n = sp_nonblocking_read(sp_, buf, sizeof buf);
                if (n < 0) ioError(sp_last_error_code());
            } else {
                n = ::read(fd_, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && errno != EAGAIN) ioError(errno);
            }
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
            // The driver's buffer is drained in full, keeping the newest bytes.
            if (got.size() > ComPort::RECEIVE_LIMIT) got.erase(0, got.size() - ComPort::RECEIVE_LIMIT);
            if (static_cast<size_t>(n) < sizeof buf) break;
        }
        // A device that has gone (a USB modem unplugged, the far end of a
        // pty closed) reads as end of file; its descriptor reports a hang-up.
        if (got.empty() && hungUp()) ioError(0);
        return got;
    }

    int modemStatus() override {
        if (!open_) return 0;
        int status = 0;
        if (sp_) {
            sp_signal signals;
            if (sp_get_signals(sp_, &signals) != SP_OK) return statusError(sp_last_error_code());
            if (signals & SP_SIG_CTS) status |= ComPort::MODEM_CTS;
            if (signals & SP_SIG_DSR) status |= ComPort::MODEM_DSR;
            if (signals & SP_SIG_RI) status |= ComPort::MODEM_RI;
            if (signals & SP_SIG_DCD) status |= ComPort::MODEM_DCD;
        } else {
            int bits = 0;
            if (::ioctl(fd_, TIOCMGET, &bits) != 0) return statusError(errno);
            if (bits & TIOCM_CTS) status |= ComPort::MODEM_CTS;
            if (bits & TIOCM_DSR) status |= ComPort::MODEM_DSR;
            if (bits & TIOCM_RI) status |= ComPort::MODEM_RI;
            if (bits & TIOCM_CD) status |= ComPort::MODEM_DCD;
        }
        return status;
    }

    // The driver's wait for a modem-status change, in a helper thread. An
    // 8250-family UART (ttyS*) reports only a ring's trailing edge, so there
    // the start of a burst is read from the status, tick by tick; so is
    // every edge where the driver refuses the wait (a pseudo-terminal,
    // cp210x).
    Watch watchRing(bool ringOn) override {
        // A device with no modem-status lines reads as no ring for ever.
        if (open_ && noStatusLines_) return {true, -1, -1};
        if (!open_ || (trailingEdgeOnly_ && !ringOn)) return {};
        if (!ringWaiter_) ringWaiter_ = std::make_unique<RingWaiter>(RingWaiter::onDevice(fd_));
        int fd = ringWaiter_->fd();
        if (fd < 0 || ringWaiter_->refused()) return {};
        return {true, fd, -1};
    }

    void ringWatchTaken() override {
        if (ringWaiter_) ringWaiter_->take();
    }

    Watch watchInput() override { return open_ ? Watch{true, fd_, -1} : Watch{}; }

    bool reportsModemStatus() override { return !noStatusLines_; }

    void close() override {
        if (open_) {
            emergencyArmed = 0;
            emergencyFd = -1;
            drainBriefly();
            open_ = false;
        }
        release();
    }

private:
    PortFailure fail(PortFailure why, PortStatus status, int error) {
        release();
        why.status = status;
        why.error = error;
        if (status == PortStatus::PERMISSION_DENIED)
            why.group = deviceGroup(why.canonical.empty() ? path_ : why.canonical);
        return why;
    }

    // Every way the device is let go of lowers DTR and RTS first, so that
    // the modem hangs up, whether the port was in use or only half set up.
    void release() {
        ringWaiter_.reset();  // its thread waits on the descriptor
        if (fd_ >= 0) hangUp();
        if (fd_ >= 0) ::ioctl(fd_, TIOCNXCL);
        if (sp_) {
            sp_close(sp_);
            sp_free_port(sp_);
            sp_ = nullptr;
        }
        if (lockFd_ >= 0) ::close(lockFd_);  // also drops the flock
        lockFd_ = -1;
        fd_ = -1;
        lock_.release();
    }

    // A failure is noted for the end of the program, unless the device has
    // gone (then there is nothing left to hang up) or has no such lines.
    void hangUp() {
        bool lowered = true;
        int error = 0;
        if (sp_) {
            lowered = sp_set_dtr(sp_, SP_DTR_OFF) == SP_OK && sp_set_rts(sp_, SP_RTS_OFF) == SP_OK;
            if (!lowered) error = sp_last_error_code();
        } else {
            int bits = TIOCM_DTR | TIOCM_RTS;
            lowered = ::ioctl(fd_, TIOCMBIC, &bits) == 0;
            if (!lowered) error = errno;
        }
        if (!lowered && !noStatusLines(error) && !gone_) noteHangUpFailure(port_, path_, error);
    }

    bool configure() {
        sp_port_config* config = nullptr;
        if (sp_new_config(&config) != SP_OK) return false;
        bool ok = sp_set_config_baudrate(config, 1200) == SP_OK && sp_set_config_bits(config, 8) == SP_OK &&
                  sp_set_config_parity(config, SP_PARITY_NONE) == SP_OK && sp_set_config_stopbits(config, 1) == SP_OK &&
                  sp_set_config_flowcontrol(config, SP_FLOWCONTROL_NONE) == SP_OK &&
                  sp_set_config_dtr(config, SP_DTR_ON) == SP_OK && sp_set_config_rts(config, SP_RTS_ON) == SP_OK &&
                  sp_set_config(sp_, config) == SP_OK;
        sp_free_config(config);
        return ok;
    }

    // 0, or the error number of the step that failed.
    int configureTermios() {
        termios t;
        if (::tcgetattr(fd_, &t) != 0) return errno;
        ::cfmakeraw(&t);
        t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
        t.c_cflag |= CS8 | CREAD | CLOCAL;  // the modem's status inputs are not checked
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::cfsetispeed(&t, B1200);
        ::cfsetospeed(&t, B1200);
        if (::tcsetattr(fd_, TCSANOW, &t) != 0) return errno;
        int bits = TIOCM_DTR | TIOCM_RTS;
        if (::ioctl(fd_, TIOCMBIS, &bits) != 0 && !noStatusLines(errno)) return errno;
        return 0;
    }

    // A device with no modem-status lines (a pty) reads as ring indicator off.
    int statusError(int error) {
        if (noStatusLines(error)) {
            noStatusLines_ = true;
            return 0;
        }
        ioError(error);
    }

    // `error`: the system's error number of what failed, 0 when it gave none.
    // A device that has gone is noted with it, for what says why the port is missing.
    [[noreturn]] void ioError(int error) {
        if (!gone_ && hungUp()) {
            gone_ = true;
            notePortGone(port_, path_, error);
        }
        raisePortError(ERR_DEVICE_IO, port_);
    }

    bool hungUp() {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    }

    // What was sent last should reach the modem before DTR drops, but a
    // device that takes nothing must not hold up the way out.
    void drainBriefly() {
        double deadline = monotonicSeconds() + DRAIN_LIMIT_SECONDS;
        while (monotonicSeconds() < deadline) {
            int waiting = 0;
            if (sp_)
                waiting = sp_output_waiting(sp_);
            else if (::ioctl(fd_, TIOCOUTQ, &waiting) != 0)
                waiting = 0;
            if (waiting <= 0) return;
            sleepMillisecond();
        }
    }

    int port_;
    std::string path_;
    sp_port* sp_ = nullptr;
    int fd_ = -1;      // where the bytes go: libserialport's descriptor, or lockFd_
    int lockFd_ = -1;  // holds the flock for as long as the port is open
    UucpLock lock_;
    bool open_ = false;
    bool noStatusLines_ = false;  // its modem status cannot be read: RI is never seen
    bool gone_ = false;           // the device has hung up (unplugged, or the far end of a pty closed)
    bool trailingEdgeOnly_ = false;
    std::unique_ptr<RingWaiter> ringWaiter_;
};

}  // namespace

std::unique_ptr<ComPort> openLinuxComPortWithReason(int port, const ComTarget& target, PortFailure& why) {
    if (target.kind != ComTarget::DEVICE) {
        why = PortFailure{};
        why.status = PortStatus::NO_DEVICE;
        return nullptr;
    }
    auto com = std::make_unique<LinuxComPort>(port, target.path);
    why = com->open();
    notePortFailure(port, why);
    if (why.status != PortStatus::OK) return nullptr;
    return com;
}

std::unique_ptr<ComPort> openLinuxComPort(int port) {
    PortFailure why;
    return openLinuxComPortWithReason(port, comTarget(port), why);
}

int serialReplyFd() {
    if (!emergencyArmed || !readSinceWait) return -1;
    readSinceWait = false;
    return emergencyFd;
}

void serialEmergencyClose() {
    if (!emergencyArmed) return;
    int fd = emergencyFd;
    if (fd >= 0) {
        int bits = TIOCM_DTR | TIOCM_RTS;
        if (::ioctl(fd, TIOCMBIC, &bits) != 0 && !noStatusLines(errno)) {
            ssize_t ignored = ::write(STDERR_FILENO, emergencyHangUpLine, std::strlen(emergencyHangUpLine));
            (void)ignored;
        }
    }
    if (emergencyLock[0]) ::unlink(emergencyLock);
}
